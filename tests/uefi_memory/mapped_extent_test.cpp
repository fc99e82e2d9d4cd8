// How far firmware memory reaches from an address, by the memory map: whole
// descriptors only, and nothing at or above 4 GiB.
#include "uefi/mapped_extent.h"

#include <gtest/gtest.h>

#include "tests/efi_double/firmware_fixture.h"

namespace {

class MappedBytesFrom : public efi_double::FirmwareTest {};

struct ExtentCase {
  EFI_PHYSICAL_ADDRESS address;
  UINT32 bytes;
};

// Descriptors of 48 bytes and a map size of 56: the second descriptor lies
// past the map but for its first 8 bytes. Its stale bytes describe 1 MiB
// at 0x50000000, which only a walk that reads it whole would find.
TEST_F(MappedBytesFrom, APartialDescriptorAtTheEndIsNotRead) {
  firmware.memory_map.descriptor_size = 48;
  firmware.memory_map.add(EfiBootServicesData, 0x40000000, 16);
  firmware.memory_map.add(EfiBootServicesData, 0x50000000, 256);
  firmware.memory_map.map_size_short_by = 40;
  const ExtentCase cases[] = {
      {0x40000000, 0x10000}, {0x4000ff00, 0x100}, {0x40010000, 0}, {0x50000000, 0}, {0x500ff000, 0},
  };
  for (const ExtentCase &c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(mapped_bytes_from(c.address), c.bytes);
  }
  EXPECT_EQ(firmware.pool.live_count(), 0u);
}

// Memory at 4 GiB and above is out of a 32-bit pointer's reach, and a region
// across 4 GiB counts only up to it.
TEST_F(MappedBytesFrom, NothingAtOrAboveFourGibIsInReach) {
  firmware.memory_map.add(EfiBootServicesData, 0xffffe000, 4);
  firmware.memory_map.add(EfiBootServicesData, 0x140000000ull, 16);
  const ExtentCase cases[] = {
      {0xffffe000, 0x2000},      {0xffffffff, 1},           {0x100000000ull, 0},
      {0x100001000ull, 0},       {0x140000000ull, 0},       {0x140000000ull + 0x800, 0},
  };
  for (const ExtentCase &c : cases) {
    SCOPED_TRACE(c.address);
    EXPECT_EQ(mapped_bytes_from(c.address), c.bytes);
  }
  EXPECT_EQ(firmware.pool.live_count(), 0u);
}

}  // namespace
