// The argument vector of one qemu-system-arm run.
#pragma once

#include <string>
#include <vector>

#include "tests/harness/qemu_boot.h"

struct QemuRunFiles {
  std::string console;         // semihosting output
  std::string serial;          // serial console
  std::string monitor_socket;  // empty: no monitor
  std::string uefi_variables;  // the private copy of the variable store
};

std::vector<std::string> qemu_command_line(const QemuBoot &boot, const QemuRunFiles &files);
