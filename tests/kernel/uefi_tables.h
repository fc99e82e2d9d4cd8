// The UEFI tables that a kernel started through the UEFI road finds: the
// system table named by /chosen velto,uefi-system-table and the entries of
// its configuration table. Offsets are those of the 32-bit Arm layout,
// written out here on their own so that the test kernel does not share the
// boot program's definitions it checks.
#pragma once

#include <stdint.h>

#include "tests/kernel/device_tree.h"

struct UefiGuid {
  uint32_t data1;
  uint16_t data2, data3;
  uint8_t data4[8];
};

// The system table, or nullptr when /chosen names none (or one at or above
// 4 GiB, which the kernel could not reach).
const uint8_t *uefi_system_table(const DeviceTree &tree);
// True when the table starts with "IBI SYST".
bool uefi_system_table_signed(const uint8_t *system_table);
// The VendorTable of the first configuration-table entry with `guid` in
// the system table that /chosen names. The kernel runs with the MMU off
// after the firmware's SetVirtualAddressMap, so the ConfigurationTable
// pointer and the VendorTable found are taken back to physical addresses
// through the memory map (uefi_memory_map.h).
const uint8_t *uefi_config_table(const DeviceTree &tree, const UefiGuid &guid);
