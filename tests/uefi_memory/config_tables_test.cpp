#include "uefi/config_tables.h"

#include <gtest/gtest.h>

#include "tests/efi_double/firmware_fixture.h"

namespace {

constexpr EFI_GUID GUID_A = {0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr EFI_GUID GUID_A_LAST_BYTE = {0x11223344, 0x5566, 0x7788, {1, 2, 3, 4, 5, 6, 7, 9}};
constexpr EFI_GUID GUID_B = {0xb1b621d5, 0xf19c, 0x41a5, {0x83, 0x0b, 0xd9, 0x15, 0x2c, 0x69, 0xaa, 0xe0}};

using FindConfigTable = efi_double::FirmwareTest;

TEST_F(FindConfigTable, EmptyTableGivesNull) {
  EXPECT_EQ(find_config_table(GUID_A), nullptr);
}

TEST_F(FindConfigTable, FirstEntryWithTheGuidWins) {
  int first = 0, second = 0, other = 0;
  firmware.config_tables.add(GUID_B, &other);
  firmware.config_tables.add(GUID_A, &first);
  firmware.config_tables.add(GUID_A, &second);
  EXPECT_EQ(find_config_table(GUID_A), &first);
  EXPECT_EQ(find_config_table(GUID_B), &other);
}

TEST_F(FindConfigTable, EveryByteOfTheGuidCounts) {
  int table = 0;
  firmware.config_tables.add(GUID_A, &table);
  EXPECT_EQ(find_config_table(GUID_A_LAST_BYTE), nullptr);
}

}  // namespace
