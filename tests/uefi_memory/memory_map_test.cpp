#include "uefi/memory_map.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/efi_double/firmware_fixture.h"

namespace {

class GetMemoryMap : public efi_double::FirmwareTest {
 protected:
  // The caller's variables, preset so that untouched ones show.
  EFI_MEMORY_DESCRIPTOR *buffer = reinterpret_cast<EFI_MEMORY_DESCRIPTOR *>(0x1);
  UINTN map_size = 0;
  UINTN descriptor_size = 0;
  UINT32 version = 0xdead;
  UINTN key = 0xdead;
  UINTN buffer_size = 0;
  BootMemoryMap map = {&buffer, &map_size, &descriptor_size, &version, &key, &buffer_size};

  std::vector<UINTN> pool_sizes() const {
    std::vector<UINTN> sizes;
    for (const auto &request : firmware.pool.requests()) sizes.push_back(request.size);
    return sizes;
  }

  // The caller's view of the map: the descriptors at the reported stride.
  std::vector<uint64_t> starts() const {
    std::vector<uint64_t> result;
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(buffer);
    for (UINTN offset = 0; offset < map_size; offset += descriptor_size)
      result.push_back(reinterpret_cast<const EFI_MEMORY_DESCRIPTOR *>(bytes + offset)->PhysicalStart);
    return result;
  }

  std::vector<uint64_t> expected_starts() const {
    std::vector<uint64_t> result;
    for (const auto &d : firmware.memory_map.descriptors) result.push_back(d.PhysicalStart);
    return result;
  }

  void expect_one_live_buffer() {
    EXPECT_EQ(firmware.pool.live_count(), 1u);
    ASSERT_TRUE(firmware.pool.is_live(buffer));
    EXPECT_EQ(firmware.pool.allocation(buffer).type, EfiLoaderData);
    EXPECT_EQ(firmware.pool.allocation(buffer).size, buffer_size);
  }
};

TEST_F(GetMemoryMap, MapWithRoomInTheFirstBuffer) {
  firmware.memory_map.add_filler(10);
  ASSERT_EQ(get_memory_map(&map), EFI_SUCCESS);
  EXPECT_EQ(pool_sizes(), (std::vector<UINTN>{1280}));
  EXPECT_EQ(map_size, 400u);
  EXPECT_EQ(descriptor_size, 40u);
  EXPECT_EQ(buffer_size, 1280u);
  EXPECT_EQ(key, firmware.memory_map.map_key);
  EXPECT_EQ(version, EFI_MEMORY_DESCRIPTOR_VERSION);
  EXPECT_EQ(starts(), expected_starts());
  expect_one_live_buffer();
}

TEST_F(GetMemoryMap, FewerThanEightFreeSlotsReadsAgainInALargerBuffer) {
  firmware.memory_map.add_filler(25);  // 1000 bytes: 7 free slots of 1280
  ASSERT_EQ(get_memory_map(&map), EFI_SUCCESS);
  EXPECT_EQ(pool_sizes(), (std::vector<UINTN>{1280, 1000 + 8 * 40}));
  EXPECT_EQ(firmware.memory_map.calls().size(), 2u);
  EXPECT_EQ(buffer_size, 1320u);
  EXPECT_EQ(map_size, 1000u);
  expect_one_live_buffer();
}

TEST_F(GetMemoryMap, ExactlyEightFreeSlotsAreEnough) {
  firmware.memory_map.add_filler(24);  // 960 bytes: 8 free slots
  ASSERT_EQ(get_memory_map(&map), EFI_SUCCESS);
  EXPECT_EQ(pool_sizes(), (std::vector<UINTN>{1280}));
}

TEST_F(GetMemoryMap, LargerDescriptorSizeIsUsedAfterTheFirstBuffer) {
  firmware.memory_map.descriptor_size = 48;
  firmware.memory_map.add_filler(20);  // 960 bytes: 320 free, 6 slots of 48
  ASSERT_EQ(get_memory_map(&map), EFI_SUCCESS);
  EXPECT_EQ(pool_sizes(), (std::vector<UINTN>{1280, 960 + 8 * 48}));
  EXPECT_EQ(descriptor_size, 48u);
  EXPECT_EQ(starts(), expected_starts());
  expect_one_live_buffer();
}

TEST_F(GetMemoryMap, BufferTooSmallGivesTheNeededSizeAndEightMore) {
  firmware.memory_map.add_filler(40);  // 1600 bytes
  ASSERT_EQ(get_memory_map(&map), EFI_SUCCESS);
  EXPECT_EQ(pool_sizes(), (std::vector<UINTN>{1280, 1600 + 8 * 40}));
  EXPECT_EQ(firmware.memory_map.calls()[0].offered_size, 1280u);
  EXPECT_EQ(firmware.memory_map.calls()[1].offered_size, 1920u);
  EXPECT_EQ(map_size, 1600u);
  EXPECT_EQ(starts(), expected_starts());
  expect_one_live_buffer();
}

TEST_F(GetMemoryMap, MapThatGrowsBetweenCallsEndsWithRoomToSpare) {
  firmware.memory_map.add_filler(40);
  firmware.memory_map.growth_after_call = {5, 5};
  ASSERT_EQ(get_memory_map(&map), EFI_SUCCESS);
  // 1600 needed, 1920 offered; the map has grown to 1800 by then, leaving 3
  // free slots, and to 2000 by the read in 2120 bytes; 2320 leaves 8.
  EXPECT_EQ(pool_sizes(), (std::vector<UINTN>{1280, 1920, 2120, 2320}));
  EXPECT_EQ(map_size, 2000u);
  EXPECT_EQ(starts(), expected_starts());
  expect_one_live_buffer();
}

TEST_F(GetMemoryMap, OtherFirmwareErrorFreesTheBufferAndStops) {
  firmware.memory_map.add_filler(4);
  firmware.memory_map.plan.fail_call(0, EFI_INVALID_PARAMETER);
  EXPECT_EQ(get_memory_map(&map), EFI_INVALID_PARAMETER);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(firmware.memory_map.calls().size(), 1u);
  EXPECT_EQ(firmware.pool.live_count(), 0u);
  EXPECT_EQ(key, 0xdeadu);
  EXPECT_EQ(version, 0xdeadu);
}

TEST_F(GetMemoryMap, PoolFailureReturnsItsStatus) {
  firmware.memory_map.add_filler(4);
  firmware.pool.allocate_plan.fail_call(0, EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(get_memory_map(&map), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_TRUE(firmware.memory_map.calls().empty());
  EXPECT_EQ(key, 0xdeadu);
}

TEST_F(GetMemoryMap, PoolFailureWhileGrowingLeavesNothingAllocated) {
  firmware.memory_map.add_filler(40);
  firmware.pool.allocate_plan.fail_call(1, EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(get_memory_map(&map), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(firmware.pool.live_count(), 0u);
  EXPECT_EQ(version, 0xdeadu);
}

TEST_F(GetMemoryMap, KeyAndVersionMayBeLeftOut) {
  firmware.memory_map.add_filler(3);
  map.map_key = nullptr;
  map.descriptor_version = nullptr;
  ASSERT_EQ(get_memory_map(&map), EFI_SUCCESS);
  EXPECT_EQ(firmware.memory_map.calls().size(), 1u);
  EXPECT_EQ(starts(), expected_starts());
  EXPECT_EQ(key, 0xdeadu);
  EXPECT_EQ(version, 0xdeadu);
}

}  // namespace
