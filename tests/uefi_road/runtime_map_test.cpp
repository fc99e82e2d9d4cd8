// The layout of the runtime regions in their virtual window and the
// runtime map that goes to SetVirtualAddressMap.
#include <gtest/gtest.h>

#include <vector>

#include "tests/uefi_road/memory_map_bytes.h"
#include "tests/uefi_road/road_fixture.h"
#include "uefi/runtime_map.h"

namespace {

constexpr UINT64 RUNTIME = EFI_MEMORY_RUNTIME;

class RuntimeMapTest : public RoadTest {
 protected:
  // Runs the layout on `map` into a fresh runtime map; returns the count.
  UINT32 lay_out(MemoryMapBytes &map) {
    runtime_map.assign(map.size() + 1, 0xee);
    UINT32 count = 0xdead;
    assign_runtime_virtual_addresses(map.data(), map.size(), map.descriptor_size(),
                                     reinterpret_cast<EFI_MEMORY_DESCRIPTOR *>(runtime_map.data()),
                                     &count);
    return count;
  }
  std::vector<UINT8> runtime_map;
};

struct Expected {
  UINT64 physical;
  UINT64 virtual_start;
};

TEST_F(RuntimeMapTest, LaysRegionsOutInMapOrderFromTheWindowBase) {
  const struct {
    const char *layout;
    std::vector<std::pair<uint64_t, uint64_t>> regions;  // physical start, pages
    std::vector<uint64_t> virtual_starts;
    UINT64 window_base;
  } cases[] = {
      // 64 KiB-aligned 16 pages, then a 2 MiB region on a 2 MiB boundary.
      {"small then large", {{0x3f000000, 16}, {0x3e000000, 512}}, {0x20000000, 0x20200000},
       0x20000000},
      // One page 4 KiB past a 64 KiB boundary takes 8 KiB of the window.
      {"offset page", {{0x3f001000, 1}, {0x3f100000, 1}}, {0x20001000, 0x20010000}, 0x20000000},
      // On a 2 MiB boundary but smaller than 2 MiB: 64 KiB alignment only.
      {"short on 2 MiB", {{0x3f000000, 1}, {0x3e000000, 511}}, {0x20000000, 0x20010000},
       0x20000000},
      // The size counts from the 64 KiB-aligned start: 2 MiB only with the offset.
      {"large from offset", {{0x3f00f000, 1}, {0x3e000000, 512}, {0x3e400000, 16}},
       {0x2000f000, 0x20200000, 0x20400000}, 0x20000000},
      // A base that is not aligned moves up to the next boundary.
      {"base off boundary", {{0x3f000000, 1}}, {0x20010000}, 0x20008000},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.layout);
    runtime_virtual_base = c.window_base;
    MemoryMapBytes map;
    map.add(EfiConventionalMemory, 0x40000000, 0x1000, 0, 0x777000);
    for (auto [physical, pages] : c.regions)
      map.add(EfiRuntimeServicesData, physical, pages, RUNTIME | 0xf);
    UINT32 count = lay_out(map);
    ASSERT_EQ(count, c.regions.size());
    // Not runtime: the firmware's value stays.
    EXPECT_EQ(map.at(0).VirtualStart, 0x777000u);
    for (size_t i = 0; i < c.regions.size(); ++i) {
      EXPECT_EQ(map.at(i + 1).VirtualStart, c.virtual_starts[i]) << i;
      EFI_MEMORY_DESCRIPTOR copy = map.read(runtime_map.data(), i);
      EXPECT_EQ(copy.PhysicalStart, c.regions[i].first);
      EXPECT_EQ(copy.VirtualStart, c.virtual_starts[i]);
      EXPECT_EQ(copy.Attribute, RUNTIME | 0xf);
    }
    // The global is a starting point only.
    EXPECT_EQ(runtime_virtual_base, c.window_base);
    // Nothing written past the copies.
    EXPECT_EQ(runtime_map[count * map.descriptor_size()], 0xee);
  }
}

TEST_F(RuntimeMapTest, NovamapKeepsPhysicalAddressesAndCopiesNothing) {
  flag_novamap = true;
  MemoryMapBytes map;
  map.add(EfiRuntimeServicesCode, 0x3f000000, 16, RUNTIME, 0x1111);
  map.add(EfiLoaderData, 0x40000000, 16, 0, 0x2222);
  map.add(EfiRuntimeServicesData, 0x3e001000, 3, RUNTIME, 0x3333);
  EXPECT_EQ(lay_out(map), 0u);
  EXPECT_EQ(map.at(0).VirtualStart, 0x3f000000u);
  EXPECT_EQ(map.at(1).VirtualStart, 0x2222u);
  EXPECT_EQ(map.at(2).VirtualStart, 0x3e001000u);
  EXPECT_EQ(runtime_map[0], 0xee);
}

TEST_F(RuntimeMapTest, FlatMappingCopiesTheRegionsWithPhysicalAddresses) {
  flat_runtime_mapping = true;
  MemoryMapBytes map(48);
  map.add(EfiRuntimeServicesCode, 0x3f001000, 16, RUNTIME);
  map.add(EfiBootServicesData, 0x40000000, 16, 0, 0x2222);
  map.add(EfiRuntimeServicesData, 0x3e000000, 512, RUNTIME);
  ASSERT_EQ(lay_out(map), 2u);
  EXPECT_EQ(map.at(0).VirtualStart, 0x3f001000u);
  EXPECT_EQ(map.at(2).VirtualStart, 0x3e000000u);
  EXPECT_EQ(map.read(runtime_map.data(), 0).VirtualStart, 0x3f001000u);
  EXPECT_EQ(map.read(runtime_map.data(), 1).VirtualStart, 0x3e000000u);
  // Whole descriptors are copied, the firmware's bytes behind the record too.
  EXPECT_EQ(runtime_map[48 + 40], 0x5a);
  EXPECT_EQ(runtime_map[2 * 48], 0xee);
}

TEST_F(RuntimeMapTest, RunningTheLayoutAgainStartsAfresh) {
  MemoryMapBytes map;
  map.add(EfiRuntimeServicesData, 0x3f000000, 16, RUNTIME);
  ASSERT_EQ(lay_out(map), 1u);
  map.add(EfiRuntimeServicesCode, 0x3e000000, 16, RUNTIME);
  runtime_map.assign(map.size(), 0xee);
  UINT32 count = 0;
  assign_runtime_virtual_addresses(map.data(), map.size(), map.descriptor_size(),
                                   reinterpret_cast<EFI_MEMORY_DESCRIPTOR *>(runtime_map.data()),
                                   &count);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(map.at(0).VirtualStart, 0x20000000u);
  EXPECT_EQ(map.at(1).VirtualStart, 0x20010000u);
}

TEST_F(RuntimeMapTest, BytesNeededCountOnlyRuntimeDescriptorsThatAreCopied) {
  MemoryMapBytes map(48);
  map.add(EfiRuntimeServicesCode, 0x3f000000, 16, RUNTIME);
  map.add(EfiLoaderData, 0x40000000, 16, 0);
  map.add(EfiRuntimeServicesData, 0x3e000000, 16, RUNTIME);
  EXPECT_EQ(runtime_map_bytes_needed(map.data(), map.size(), 48), 96u);
  flag_novamap = true;
  EXPECT_EQ(runtime_map_bytes_needed(map.data(), map.size(), 48), 0u);
}

}  // namespace
