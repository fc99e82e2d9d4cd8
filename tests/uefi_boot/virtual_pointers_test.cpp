// The test kernel's readers of the final memory map and of configuration
// tables behind pointers that SetVirtualAddressMap turned virtual, run as
// 32-bit host code: a host buffer stands in for a runtime region whose
// virtual address lies in the window at 0x20000000, as real firmware leaves
// it, and the system table's ConfigurationTable pointer points into it.
#include <gtest/gtest.h>
#include <libfdt.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/kernel/device_tree.h"
#include "tests/kernel/uefi_memory_map.h"
#include "tests/kernel/uefi_tables.h"

namespace {

constexpr uint32_t PAGE = 4096;
constexpr uint32_t DESCRIPTOR_SIZE = 48;  // larger than the record, as AAVMF reports it
constexpr uint64_t RUNTIME = 1ull << 63;
constexpr uint32_t WINDOW = 0x20007000;

const UefiGuid CPU_STATE = {0xef79e4aa, 0x3c3d, 0x4989, {0xb9, 0x02, 0x07, 0xa9, 0x43, 0xe5, 0x50, 0xd2}};
const UefiGuid RUNTIME_TABLE = {0x888eb0c6, 0x8ede, 0x4ff5, {0xa8, 0xf0, 0x9a, 0xee, 0x5c, 0xb9, 0x77, 0xc2}};

uint32_t address_of(const void *pointer) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

void put32(uint8_t *at, uint32_t value) { std::memcpy(at, &value, 4); }
void put64(uint8_t *at, uint64_t value) { std::memcpy(at, &value, 8); }

struct Descriptor {
  uint32_t type;
  uint64_t physical, virtual_start, pages, attribute;
};

std::vector<uint8_t> memory_map(const std::vector<Descriptor> &descriptors) {
  std::vector<uint8_t> bytes(descriptors.size() * DESCRIPTOR_SIZE, 0xa5);
  for (size_t i = 0; i < descriptors.size(); ++i) {
    uint8_t *d = bytes.data() + i * DESCRIPTOR_SIZE;
    put32(d, descriptors[i].type);
    put64(d + 8, descriptors[i].physical);
    put64(d + 16, descriptors[i].virtual_start);
    put64(d + 24, descriptors[i].pages);
    put64(d + 32, descriptors[i].attribute);
  }
  return bytes;
}

std::vector<uint32_t> chosen_tree(uint32_t system_table, const std::vector<uint8_t> &map,
                                  uint32_t descriptor_size = DESCRIPTOR_SIZE) {
  std::vector<uint32_t> words(1024);
  void *tree = words.data();
  EXPECT_EQ(fdt_create(tree, words.size() * 4), 0);
  EXPECT_EQ(fdt_finish_reservemap(tree), 0);
  EXPECT_EQ(fdt_begin_node(tree, ""), 0);
  EXPECT_EQ(fdt_begin_node(tree, "chosen"), 0);
  EXPECT_EQ(fdt_property_u64(tree, "velto,uefi-system-table", system_table), 0);
  EXPECT_EQ(fdt_property_u64(tree, "velto,uefi-mmap-start", address_of(map.data())), 0);
  EXPECT_EQ(fdt_property_u32(tree, "velto,uefi-mmap-size", static_cast<uint32_t>(map.size())), 0);
  EXPECT_EQ(fdt_property_u32(tree, "velto,uefi-mmap-desc-size", descriptor_size), 0);
  EXPECT_EQ(fdt_property_u32(tree, "velto,uefi-mmap-desc-ver", 1), 0);
  EXPECT_EQ(fdt_end_node(tree), 0);
  EXPECT_EQ(fdt_end_node(tree), 0);
  EXPECT_EQ(fdt_finish(tree), 0);
  return words;
}

// Two pages of "runtime data": the system table at their start, its
// configuration table behind it, and a runtime table of the firmware's.
struct RuntimeRegion {
  alignas(PAGE) uint8_t bytes[2 * PAGE] = {};
  uint8_t loader_data[16] = {};  // a table of the boot program's, never converted

  uint32_t physical() const { return address_of(bytes); }
  uint32_t virtual_of(const uint8_t *p) const { return WINDOW + (address_of(p) - physical()); }

  RuntimeRegion() {
    std::memcpy(bytes, "IBI SYST", 8);
    uint8_t *entries = bytes + 0x100;
    put32(bytes + 64, 2);
    put32(bytes + 68, virtual_of(entries));
    std::memcpy(entries, &CPU_STATE, 16);
    put32(entries + 16, address_of(loader_data));
    std::memcpy(entries + 20, &RUNTIME_TABLE, 16);
    put32(entries + 36, virtual_of(bytes + 0x400));
  }
};

TEST(VirtualPointers, ConfigurationTablesAreFoundThroughTheRuntimeRegions) {
  RuntimeRegion region;
  std::vector<uint8_t> map = memory_map({
      {7, 0x40000000, 0, 0x100, 0},
      {6, region.physical(), WINDOW, 2, RUNTIME | 0xf},
      {2, 0x41000000, 0, 0x10, 0},
  });
  std::vector<uint32_t> words = chosen_tree(region.physical(), map);
  DeviceTree tree(address_of(words.data()));

  EXPECT_EQ(uefi_config_table(tree, CPU_STATE), region.loader_data) << "a physical table stays";
  EXPECT_EQ(uefi_config_table(tree, RUNTIME_TABLE), region.bytes + 0x400) << "a virtual one is taken back";
}

TEST(VirtualPointers, AddressesOutsideEveryRuntimeWindowStayAsTheyAre) {
  RuntimeRegion region;
  std::vector<uint8_t> map = memory_map({
      {6, region.physical(), WINDOW, 2, RUNTIME},
      {5, 0x09010000, 0x09010000, 1, RUNTIME},  // laid out physically
      {4, 0x20000000, 0x30000000, 1, 0},         // not runtime: its VirtualStart means nothing
  });
  std::vector<uint32_t> words = chosen_tree(region.physical(), map);
  UefiMemoryMap reader((DeviceTree(address_of(words.data()))));
  ASSERT_TRUE(reader.walkable());
  EXPECT_EQ(reader.physical_address(WINDOW), region.physical());
  EXPECT_EQ(reader.physical_address(WINDOW + 2 * PAGE - 1), region.physical() + 2 * PAGE - 1);
  EXPECT_EQ(reader.physical_address(WINDOW + 2 * PAGE), WINDOW + 2 * PAGE) << "past its end";
  EXPECT_EQ(reader.physical_address(WINDOW - 1), WINDOW - 1u);
  EXPECT_EQ(reader.physical_address(0x09010010), 0x09010010u);
  EXPECT_EQ(reader.physical_address(0x30000000), 0x30000000u);

  UefiMemoryDescriptor d;
  ASSERT_TRUE(reader.descriptor(2 * DESCRIPTOR_SIZE, &d));
  EXPECT_EQ(d.type, 4u);
  EXPECT_EQ(d.physical_end(), 0x20001000u);
  EXPECT_FALSE(reader.descriptor(3 * DESCRIPTOR_SIZE, &d));
}

TEST(VirtualPointers, AMapOfTooSmallDescriptorsIsNotWalked) {
  RuntimeRegion region;
  std::vector<uint8_t> map = memory_map({{6, region.physical(), WINDOW, 2, RUNTIME}});
  std::vector<uint32_t> words = chosen_tree(region.physical(), map, 32);
  UefiMemoryMap reader((DeviceTree(address_of(words.data()))));
  EXPECT_FALSE(reader.walkable());
  UefiMemoryDescriptor d;
  EXPECT_FALSE(reader.descriptor(0, &d));
  EXPECT_EQ(reader.physical_address(WINDOW), WINDOW);
}

}  // namespace
