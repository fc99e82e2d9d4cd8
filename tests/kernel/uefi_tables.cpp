/*
 * Finds a configuration table by GUID, starting from the system table address in /chosen. The
 * pointers met on the way may be virtual, so uefi_config_table() passes both the entry array's
 * address and the matching entry's pointer through UefiMemoryMap before using or returning them. A
 * failure at any step comes out as nullptr.
 */
#include "tests/kernel/uefi_tables.h"

#include "tests/kernel/little_endian.h"
#include "tests/kernel/uefi_memory_map.h"

namespace {

constexpr uint32_t NUMBER_OF_TABLE_ENTRIES = 64, CONFIGURATION_TABLE = 68;
constexpr uint32_t ENTRY_SIZE = 20;  // a GUID and a 32-bit pointer
constexpr uint32_t MAX_ENTRIES = 256;

// The VendorTable of the first of `count` entries at `entries` with `guid`.
const uint8_t *find_entry(const uint8_t *entries, uint32_t count, const UefiGuid &guid) {
  // The count comes from memory, so the cap bounds the scan to 256 entries of 20 bytes, 5120 in
  // all; a larger count finds nothing.
  if (entries == nullptr || count > MAX_ENTRIES) return nullptr;
  uint8_t wanted[16];
  // The first three GUID fields are stored little-endian, so data1 0x11223344 becomes 44 33 22 11,
  // while data4 is copied in order.
  for (int i = 0; i < 4; ++i) wanted[i] = static_cast<uint8_t>(guid.data1 >> (8 * i));
  for (int i = 0; i < 2; ++i) wanted[4 + i] = static_cast<uint8_t>(guid.data2 >> (8 * i));
  for (int i = 0; i < 2; ++i) wanted[6 + i] = static_cast<uint8_t>(guid.data3 >> (8 * i));
  for (int i = 0; i < 8; ++i) wanted[8 + i] = guid.data4[i];
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t *entry = entries + i * ENTRY_SIZE;
    if (bytes_equal(entry, wanted, 16))
      return reinterpret_cast<const uint8_t *>(read_le32(entry + 16));
  }
  return nullptr;
}

const uint8_t *below_4g(uint64_t address) {
  return address >> 32 != 0 ? nullptr
                            : reinterpret_cast<const uint8_t *>(static_cast<uint32_t>(address));
}

}  // namespace

const uint8_t *uefi_system_table(const DeviceTree &tree) {
  TreeProperty property = tree.property("/chosen", "velto,uefi-system-table");
  uint64_t address = property.number();
  if (address == 0 || address >> 32 != 0) return nullptr;
  return reinterpret_cast<const uint8_t *>(static_cast<uint32_t>(address));
}

bool uefi_system_table_signed(const uint8_t *system_table) {
  return system_table != nullptr && bytes_equal(system_table, "IBI SYST", 8);
}

const uint8_t *uefi_config_table(const DeviceTree &tree, const UefiGuid &guid) {
  const uint8_t *system_table = uefi_system_table(tree);
  // The signature must match before the count and pointer at offsets 64 and 68 are read.
  if (!uefi_system_table_signed(system_table)) return nullptr;
  UefiMemoryMap map(tree);
  const uint8_t *entries =
      below_4g(map.physical_address(read_le32(system_table + CONFIGURATION_TABLE)));
  const uint8_t *table =
      find_entry(entries, read_le32(system_table + NUMBER_OF_TABLE_ENTRIES), guid);
  if (table == nullptr) return nullptr;
  // The entry's pointer needs its own translation, as it may lie in another runtime region than
  // the array.
  return below_4g(map.physical_address(reinterpret_cast<uint32_t>(table)));
}
