// The argument vector of one qemu-system-arm run.
#pragma once

#include <string>
#include <vector>

#include "tests/harness/qemu_boot.h"

struct QemuRunFiles {
  std::string console;         // semihosting output
  std::string serial;          // serial console, written by QEMU to a file
  std::string serial_pipe;     // set instead: the serial console on FIFOs (serial_console.h)
  std::string monitor_socket;  // empty: no monitor
  std::string uefi_variables;  // the private copy of the variable store
};

std::vector<std::string> qemu_command_line(const QemuBoot &boot, const QemuRunFiles &files);
