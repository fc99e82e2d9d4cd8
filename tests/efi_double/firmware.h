// A test double of UEFI firmware for host tests of the UEFI road, behaving
// as the firmware's interfaces are defined. A Firmware owns the system table with its
// boot and runtime service tables and the core service groups below; every
// slot that no group fills stays NULL.
//
// Further service groups (protocols and the like) are classes of their own
// in this folder: constructed with the Firmware, they put their functions
// into firmware.boot_services (or a protocol they hand out) and reach their
// state through a static pointer to the one live instance, as the core
// groups do. Problems that a test should fail on (a double free, a pointer
// the firmware never gave out) are recorded with report().
#pragma once

#include <string>
#include <vector>

#include "tests/efi_double/config_table_double.h"
#include "tests/efi_double/console_double.h"
#include "tests/efi_double/memory_map_double.h"
#include "tests/efi_double/pages_double.h"
#include "tests/efi_double/pool_double.h"
#include "uefi/efi/system_table.h"

namespace efi_double {

class Firmware {
 public:
  Firmware();
  ~Firmware();
  Firmware(const Firmware &) = delete;
  Firmware &operator=(const Firmware &) = delete;

  EFI_SYSTEM_TABLE *system_table() { return &table; }

  void report(const std::string &problem) { problems_.push_back(problem); }
  const std::vector<std::string> &problems() const { return problems_; }

  EFI_SYSTEM_TABLE table;
  EFI_BOOT_SERVICES boot_services;
  EFI_RUNTIME_SERVICES runtime_services;

  ConsoleDouble console;
  PoolDouble pool;
  PagesDouble pages;
  MemoryMapDouble memory_map;
  ConfigTableDouble config_tables;

 private:
  std::vector<std::string> problems_;
};

}  // namespace efi_double
