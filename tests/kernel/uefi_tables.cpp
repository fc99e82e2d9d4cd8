#include "tests/kernel/uefi_tables.h"

namespace {

constexpr uint32_t NUMBER_OF_TABLE_ENTRIES = 64, CONFIGURATION_TABLE = 68;
constexpr uint32_t ENTRY_SIZE = 20;  // a GUID and a 32-bit pointer
constexpr uint32_t MAX_ENTRIES = 256;

uint32_t read_le32(const uint8_t *bytes) {
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
         uint32_t{bytes[3]} << 24;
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

const uint8_t *uefi_config_table(const uint8_t *system_table, const UefiGuid &guid) {
  if (!uefi_system_table_signed(system_table)) return nullptr;
  uint32_t count = read_le32(system_table + NUMBER_OF_TABLE_ENTRIES);
  const uint8_t *entries =
      reinterpret_cast<const uint8_t *>(read_le32(system_table + CONFIGURATION_TABLE));
  if (entries == nullptr || count > MAX_ENTRIES) return nullptr;
  uint8_t wanted[16];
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
