// The test kernel's device-tree and UEFI-table readers, run as 32-bit host
// code on trees built with libfdt: a wrong answer here would make a boot
// test pass or fail for the wrong reason.
#include <gtest/gtest.h>
#include <libfdt.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/kernel/device_tree.h"
#include "tests/kernel/uefi_tables.h"

namespace {

// Builds a small device tree with libfdt, hands the readers its 32-bit address and compares their
// answers with what was written into it. Tests of broken input damage the finished blob in place
// before a DeviceTree is constructed over it. The UEFI lookup test adds a second link: a /chosen
// property holds the address of a fake system table, which holds the address of its entries.
// Narrowing pointers this way loses nothing only in a 32-bit build.
uint32_t address_of(const void *pointer) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}

// / { compatible = "velto,board"; chosen { bootargs; velto,uefi-system-table; };
//     memory@40000000 { reg; }; pcie@3f000000 { compatible = "x", "pci-host-ecam-generic"; };
//     pcie@4f000000 { compatible = "pci-host-ecam-generic"; marker; child { marker } }; }
std::vector<uint32_t> sample_tree(uint64_t system_table) {
  // Elements of 32 bits let a test overwrite a header field by word index. The 4096 bytes are a
  // fixed ceiling: a libfdt call that runs out of room returns an error, which its EXPECT reports.
  std::vector<uint32_t> words(1024);
  void *tree = words.data();
  size_t size = words.size() * 4;
  EXPECT_EQ(fdt_create(tree, size), 0);
  EXPECT_EQ(fdt_finish_reservemap(tree), 0);
  EXPECT_EQ(fdt_begin_node(tree, ""), 0);
  EXPECT_EQ(fdt_property_string(tree, "compatible", "velto,board"), 0);
  EXPECT_EQ(fdt_begin_node(tree, "chosen"), 0);
  EXPECT_EQ(fdt_property_string(tree, "bootargs", "quiet efi=novamap"), 0);
  EXPECT_EQ(fdt_property_u64(tree, "velto,uefi-system-table", system_table), 0);
  EXPECT_EQ(fdt_end_node(tree), 0);
  EXPECT_EQ(fdt_begin_node(tree, "memory@40000000"), 0);
  EXPECT_EQ(fdt_property_u32(tree, "reg", 0x40000000), 0);
  EXPECT_EQ(fdt_end_node(tree), 0);
  EXPECT_EQ(fdt_begin_node(tree, "pcie@3f000000"), 0);
  // The explicit length carries the embedded NUL: 2 bytes for "x" and its terminator plus 22 for
  // the second string and its own make 24. fdt_property_string would stop at the first NUL.
  EXPECT_EQ(fdt_property(tree, "compatible", "x\0pci-host-ecam-generic", 24), 0);
  EXPECT_EQ(fdt_property_u32(tree, "marker", 1), 0);
  EXPECT_EQ(fdt_end_node(tree), 0);
  EXPECT_EQ(fdt_begin_node(tree, "pcie@4f000000"), 0);
  EXPECT_EQ(fdt_property_string(tree, "compatible", "pci-host-ecam-generic"), 0);
  EXPECT_EQ(fdt_begin_node(tree, "child"), 0);
  EXPECT_EQ(fdt_property_u32(tree, "marker", 3), 0);
  EXPECT_EQ(fdt_end_node(tree), 0);
  EXPECT_EQ(fdt_end_node(tree), 0);
  EXPECT_EQ(fdt_end_node(tree), 0);
  EXPECT_EQ(fdt_finish(tree), 0);
  EXPECT_EQ(fdt_pack(tree), 0);
  return words;
}

TEST(DeviceTreeReader, FindsNodesByPathWithOrWithoutUnitAddress) {
  std::vector<uint32_t> words = sample_tree(0x1234);
  DeviceTree tree(address_of(words.data()));
  ASSERT_TRUE(tree.valid());

  EXPECT_STREQ(tree.property("/", "compatible").text(), "velto,board");
  EXPECT_STREQ(tree.property("/chosen", "bootargs").text(), "quiet efi=novamap");
  EXPECT_EQ(tree.property("/chosen", "velto,uefi-system-table").number(), 0x1234u);
  EXPECT_EQ(tree.property("/memory", "reg").number(), 0x40000000u);
  EXPECT_EQ(tree.property("/memory@40000000", "reg").number(), 0x40000000u);
  EXPECT_EQ(tree.property("/pcie@4f000000/child", "marker").number(), 3u);

  // A unit address may be left out, as above, but one that is given has to match; a mere prefix of
  // a node name does not count either.
  EXPECT_EQ(tree.node_by_path("/memory@0"), DeviceTree::NO_NODE);
  EXPECT_EQ(tree.node_by_path("/chose"), DeviceTree::NO_NODE);
  EXPECT_EQ(tree.node_by_path("/child"), DeviceTree::NO_NODE) << "only below its parent";
  EXPECT_FALSE(tree.property("/chosen", "reg").found());
}

TEST(DeviceTreeReader, PropertiesOfANodeExcludeItsChildren) {
  std::vector<uint32_t> words = sample_tree(0);
  DeviceTree tree(address_of(words.data()));
  // The only marker below this node is the child's 3, so a search that ran on into subnodes would
  // find it.
  EXPECT_FALSE(tree.property("/pcie@4f000000", "marker").found());
  EXPECT_FALSE(tree.property("/", "bootargs").found());
}

TEST(DeviceTreeReader, FindsTheFirstNodeByCompatible) {
  std::vector<uint32_t> words = sample_tree(0);
  DeviceTree tree(address_of(words.data()));
  uint32_t first = tree.node_by_compatible("pci-host-ecam-generic");
  // Without this stop, two failed lookups would compare NO_NODE with NO_NODE below and pass.
  ASSERT_NE(first, DeviceTree::NO_NODE);
  EXPECT_EQ(first, tree.node_by_path("/pcie@3f000000"));
  EXPECT_EQ(tree.property(first, "marker").number(), 1u) << "second string of the list";
  EXPECT_EQ(tree.node_by_compatible("pci-host"), DeviceTree::NO_NODE) << "whole strings only";
}

TEST(DeviceTreeReader, BrokenTreesFindNothing) {
  struct Case {
    const char *name;
    uint32_t header_offset;  // the header field to overwrite
    uint32_t value;          // big-endian on write
  };
  const Case cases[] = {
      {"bad magic", 0, 0xd00dfeee},
      {"old version", 20, 15},
      {"structure past the end", 36, 0x10000},
      {"strings past the end", 32, 0x10000},
  };
  for (const Case &c : cases) {
    std::vector<uint32_t> words = sample_tree(0);
    // Header fields are big-endian and the host is little-endian, hence the swap; byte offset 20
    // becomes word 5. Offsets 32 and 36 hold block sizes, and 0x10000 exceeds the whole 4096-byte
    // buffer.
    words[c.header_offset / 4] = __builtin_bswap32(c.value);
    DeviceTree tree(address_of(words.data()));
    EXPECT_FALSE(tree.valid()) << c.name;
    EXPECT_FALSE(tree.property("/chosen", "bootargs").found()) << c.name;
  }
  DeviceTree none(0);
  EXPECT_FALSE(none.valid());
}

TEST(DeviceTreeReader, APropertyLongerThanItsBlockIsNotRead) {
  std::vector<uint32_t> words = sample_tree(0);
  int chosen = fdt_path_offset(words.data(), "/chosen");
  // sample_tree writes bootargs first in /chosen and the sequential writer keeps that order, so
  // this is the property looked up below.
  int offset = fdt_first_property_offset(words.data(), chosen);
  auto *property = static_cast<struct fdt_property *>(
      fdt_offset_ptr_w(words.data(), offset, sizeof(struct fdt_property)));
  // The header stays intact and the tree valid, so the lookup itself has to notice the length.
  property->len = __builtin_bswap32(0x7ffffff0);
  DeviceTree tree(address_of(words.data()));
  ASSERT_TRUE(tree.valid());
  EXPECT_FALSE(tree.property("/chosen", "bootargs").found());
}

// A 32-bit system table with three configuration-table entries.
struct FakeSystemTable {
  uint8_t bytes[72] = {};
  uint8_t entries[3][20] = {};

  // Stores the address of this object's own entries, so a copy would still point at the original's
  // array.
  FakeSystemTable() {
    std::memcpy(bytes, "IBI SYST", 8);
    uint32_t count = 3, table = address_of(entries);
    std::memcpy(bytes + 64, &count, 4);
    std::memcpy(bytes + 68, &table, 4);
  }
  void set_entry(int index, const UefiGuid &guid, uint32_t vendor_table) {
    std::memcpy(entries[index], &guid, 16);
    std::memcpy(entries[index] + 16, &vendor_table, 4);
  }
};

TEST(UefiTables, ConfigurationTableLookupTakesTheFirstMatch) {
  const UefiGuid wanted = {0xb1b621d5, 0xf19c, 0x41a5, {0x83, 0x0b, 0xd9, 0x15, 0x2c, 0x69, 0xaa, 0xe0}};
  UefiGuid other = wanted;
  // Turns the last byte from 0xe0 into 0xe1: a comparison that stopped short of all 16 bytes would
  // take entry 0 and return 0x100.
  other.data4[7] ^= 1;
  FakeSystemTable system;
  system.set_entry(0, other, 0x100);
  system.set_entry(1, wanted, 0x200);
  system.set_entry(2, wanted, 0x300);

  std::vector<uint32_t> words = sample_tree(address_of(system.bytes));
  DeviceTree tree(address_of(words.data()));
  const uint8_t *table = uefi_system_table(tree);
  ASSERT_EQ(table, system.bytes);
  EXPECT_TRUE(uefi_system_table_signed(table));
  // Without a memory map in /chosen every address is taken as it stands.
  EXPECT_EQ(address_of(uefi_config_table(tree, wanted)), 0x200u);

  UefiGuid absent = wanted;
  absent.data1 = 0;
  EXPECT_EQ(uefi_config_table(tree, absent), nullptr);
  // Tree and entries stay as they were, so only the signature can turn the earlier hit into null.
  system.bytes[0] = 'X';
  EXPECT_EQ(uefi_config_table(tree, wanted), nullptr) << "unsigned table";
}

TEST(UefiTables, NoSystemTableAboveFourGibOrWithoutTheProperty) {
  // The first address that does not fit in 32 bits.
  std::vector<uint32_t> high = sample_tree(uint64_t{1} << 32);
  EXPECT_EQ(uefi_system_table(DeviceTree(address_of(high.data()))), nullptr);
  std::vector<uint32_t> zero = sample_tree(0);
  EXPECT_EQ(uefi_system_table(DeviceTree(address_of(zero.data()))), nullptr);
}

}  // namespace
