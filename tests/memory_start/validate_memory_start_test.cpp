/*
 * Checks the start that validate_memory_start picks from a device tree, in three groups. Table
 * cases describe sound trees, which are built into blobs and run in the layouts of versions 17 and
 * 16; the shared table of damaged trees supplies ready blobs; single tests break chosen words of a
 * small tree or lay a blob out by hand. Both tables also hold reference_memory_start to the same
 * expected value, so a failure on one side alone tells which of the two departs from the table.
 */
#include "entry/validate_memory_start.h"

#include <gtest/gtest.h>
#include <libfdt.h>

#include <cstring>

#include "tests/memory_start/damaged_trees.h"
#include "tests/memory_start/device_tree_builder.h"
#include "tests/memory_start/reference_memory_start.h"

namespace {

using Property = std::pair<std::string, Bytes>;

Property address_cells(uint32_t n) { return {"#address-cells", cells({n})}; }
Property size_cells(uint32_t n) { return {"#size-cells", cells({n})}; }
// Takes bytes rather than cells, so that a case can give a list that ends in the middle of a cell
// or a bank.
Property reg(Bytes value) { return {"reg", std::move(value)}; }
Property usable(Bytes value) { return {"velto,usable-memory", std::move(value)}; }

TreeNode root(std::vector<Property> properties, std::vector<TreeNode> children) {
  // The root of a flattened tree has an empty name.
  return {"", std::move(properties), std::move(children)};
}

// One memory node under a root with one address and one size cell.
TreeNode single_node(Bytes banks) { return root({address_cells(1), size_cells(1)}, {memory_node("memory@0", {reg(banks)})}); }

// The first list is taken by value and extended, so the caller's own bytes stay as they were.
Bytes concat(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Holds the description of a tree, not its blob, so that each test builds its own and may change
// the layout. An expected start equal to the guess can mean two things: a bank holds the guess, or
// nothing usable was found. A case meant to show the first needs its bank to be one that would
// otherwise move the start.
struct Case {
  const char *what;
  TreeNode tree;
  uint32_t guess;
  uint32_t expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Failure messages then show the description instead of the raw bytes of the struct.
void PrintTo(const Case &c, std::ostream *os) { *os << c.what; }

class ValidMemoryStart : public testing::TestWithParam<Case> {};

// The independent reference must agree with each expected start too, since
// the fuzzer trusts it on trees that no table holds.
TEST_P(ValidMemoryStart, GivesTheExpectedStart) {
  const Case &c = GetParam();
  Bytes blob = build_tree(c.tree);
  // Both checks are EXPECT, so the second still runs and reports when the first fails.
  EXPECT_EQ(validate_memory_start(c.guess, blob.data()), c.expected) << c.what;
  EXPECT_EQ(reference_memory_start(c.guess, blob.data()), c.expected) << c.what;
}

// The same tree in the layout of version 16, which has no structure-block
// size: the total size bounds the structure block.
TEST_P(ValidMemoryStart, GivesTheExpectedStartFromAVersion16Tree) {
  const Case &c = GetParam();
  // Only header words change here; the structure and strings are byte for byte those of the
  // version 17 run, so the expected start is the same.
  Bytes blob = as_version_16(build_tree(c.tree));
  EXPECT_EQ(validate_memory_start(c.guess, blob.data()), c.expected) << c.what;
  EXPECT_EQ(reference_memory_start(c.guess, blob.data()), c.expected) << c.what;
}

// Every cell of a list the same, so that however a cell count of 0 or 3
// were read, the banks it would find miss the guess and move the start.
Bytes eight_cells_of(uint32_t value) {
  // Eight cells leave room for whole banks under each wrong count: with 3 address cells and 1 size
  // cell a bank takes four cells, which makes two banks; with one count 0 and the other 1 it takes
  // one cell, which makes eight.
  return cells({value, value, value, value, value, value, value, value});
}

// A bank covers its base up to, but not including, base plus size: 0x3f100000 + 0xf00000 ends at
// 0x40000000 and misses that guess, while 0x3ff00000 + 0x100001 ends one byte later and holds it.
// If no bank holds the guess, the lowest base is rounded up to 2 MiB: 0x20300000 + 0x1fffff is
// 0x204fffff, which is cut down to 0x20400000. The last base that can be rounded is 0xffe00000;
// from 0xffe00001 the result would need 33 bits, so the guess stays. Size 0 and bases above 4 GiB
// count for neither step.
const Case kBankCases[] = {
    {"a bank contains the guess", single_node(cells({0x40000000, 0x10000000})), 0x40000000, 0x40000000},
    {"the guess at a bank's last byte", single_node(cells({0x3ff00000, 0x100001})), 0x40000000, 0x40000000},
    {"a bank ending exactly at the guess does not contain it",
     single_node(cells({0x3f100000, 0xf00000})), 0x40000000, 0x3f200000},
    {"all banks above the guess: lowest base rounded up to 2 MiB",
     single_node(cells({0x90000000, 0x1000000, 0x80100000, 0x1000000})), 0x0, 0x80200000},
    {"the guess in a hole: the result may lie below it",
     single_node(cells({0x10100000, 0x1000000, 0x50000000, 0x1000000})), 0x40000000, 0x10200000},
    {"a base already on 2 MiB stays", single_node(cells({0x60000000, 0x100000})), 0x40000000, 0x60000000},
    {"the minimum runs over every memory node",
     root({address_cells(1), size_cells(1)},
          {memory_node("memory@90000000", {reg(cells({0x90000000, 0x100000}))}),
           memory_node("memory@20300000", {reg(cells({0x20300000, 0x100000}))})}),
     0x0, 0x20400000},
    {"a later node that contains the guess decides",
     root({address_cells(1), size_cells(1)},
          {memory_node("memory@90000000", {reg(cells({0x90000000, 0x100000}))}),
           memory_node("memory@40000000", {reg(cells({0x40000000, 0x10000000}))})}),
     0x40000000, 0x40000000},
    {"a memory node below other nodes counts (depth plays no part)",
     root({address_cells(1), size_cells(1)},
          {{"soc", {}, {{"bus", {}, {memory_node("memory@60000000", {reg(cells({0x60000000, 0x100000}))})}}}}}),
     0x40000000, 0x60000000},
    {"velto,usable-memory is read instead of reg",
     root({address_cells(1), size_cells(1)},
          {memory_node("memory@40000000", {reg(cells({0x40000000, 0x10000000})),
                                            usable(cells({0x60000000, 0x100000}))})}),
     0x40000000, 0x60000000},
    {"velto,usable-memory decides even when placed after reg and containing the guess",
     root({address_cells(1), size_cells(1)},
          {memory_node("memory@60000000", {reg(cells({0x60000000, 0x100000})),
                                            usable(cells({0x40000000, 0x10000000}))})}),
     0x40000000, 0x40000000},
    {"#address-cells 2 with high cell 0",
     root({address_cells(2), size_cells(1)}, {memory_node("memory@0", {reg(cells({0, 0x40000000, 0x10000000}))})}),
     0x40000000, 0x40000000},
    {"#address-cells 2: a bank above 4 GiB counts neither for containment nor for the minimum",
     root({address_cells(2), size_cells(1)},
          {memory_node("memory@0", {reg(cells({1, 0x40000000, 0x10000000, 0, 0x80100000, 0x100000}))})}),
     0x40000000, 0x80200000},
    {"#address-cells 2: only banks above 4 GiB",
     root({address_cells(2), size_cells(1)}, {memory_node("memory@0", {reg(cells({1, 0x10000000, 0x10000000}))})}),
     0x40000000, 0x40000000},
    {"#size-cells 2 with a high size cell: the bank holds everything from its base up",
     root({address_cells(1), size_cells(2)}, {memory_node("memory@0", {reg(cells({0x20000000, 1, 0}))})}),
     0xf8000000, 0xf8000000},
    {"#size-cells 2 with a small size",
     root({address_cells(1), size_cells(2)}, {memory_node("memory@0", {reg(cells({0x40100000, 0, 0x100000}))})}),
     0x48000000, 0x40200000},
    // A size whose low cell is 0: neither ignoring the high cell nor taking
    // a 0 low cell for size 0 may lose the bank.
    {"#size-cells 2: a bank of exactly 4 GiB, its size in the high cell",
     root({address_cells(1), size_cells(2)},
          {memory_node("memory@0", {reg(cells({0x40000000, 1, 0, 0x20000000, 0, 0x100000}))})}),
     0x48000000, 0x48000000},
    {"#size-cells 2: a bank end that wraps 64 bits holds everything from its base up",
     root({address_cells(1), size_cells(2)},
          {memory_node("memory@0", {reg(cells({0x80000000, 0xffffffff, 0xffffffff}))})}),
     0xf8000000, 0xf8000000},
    {"both counts 2: a bank end that wraps 64 bits holds everything from its base up",
     root({address_cells(2), size_cells(2)},
          {memory_node("memory@0", {reg(cells({0, 0x80000000, 0xffffffff, 0xfffff000}))})}),
     0xf8000000, 0xf8000000},
    {"both counts 2",
     root({address_cells(2), size_cells(2)}, {memory_node("memory@0", {reg(cells({0, 0x40000000, 0, 0x10000000}))})}),
     0x58000000, 0x40000000},
    {"a bank ending at 4 GiB holds the top of memory", single_node(cells({0x80000000, 0x80000000})), 0xf8000000,
     0xf8000000},
    {"the guess at the base of a bank that is not the lowest",
     single_node(cells({0x40000000, 0x100000, 0x0, 0x100000})), 0x40000000, 0x40000000},
    {"banks of size 0 are ignored, also one starting at the guess",
     single_node(cells({0x00100000, 0, 0x40000000, 0, 0x60000000, 0x100000})), 0x40000000, 0x60000000},
    {"a lone bank at 0xffffffff is the same as no bank", single_node(cells({0xffffffff, 1})), 0x40000000,
     0x40000000},
    {"a lowest base of 0 gives 0", single_node(cells({0, 0x100000})), 0x40000000, 0},
    {"the highest base that can be rounded", single_node(cells({0xffe00000, 0x1000})), 0x40000000, 0xffe00000},
    {"a base that cannot be rounded up within 32 bits keeps the guess", single_node(cells({0xffe00001, 0x1000})),
     0x40000000, 0x40000000},
    {"trailing bytes of a property are ignored",
     single_node(concat(cells({0x60000000, 0x100000}), raw({0x00, 0x00, 0x00}))), 0x40000000, 0x60000000},
    {"a trailing part shorter than one bank is ignored", single_node(cells({0x60000000, 0x100000, 0x10000000})),
     0x40000000, 0x60000000},
    {"a list shorter than one bank holds no bank", single_node(cells({0x10000000})), 0x40000000, 0x40000000},
    {"the root without cell counts: both count 1",
     root({}, {memory_node("memory@60000000", {reg(cells({0x60000000, 0x100000}))})}), 0x40000000, 0x60000000},
    {"a cell count shorter than 4 bytes counts 1",
     root({{"#address-cells", raw({0, 0, 2})}, size_cells(1)},
          {memory_node("memory@60000000", {reg(cells({0x60000000, 0x100000}))})}),
     0x40000000, 0x60000000},
    {"#address-cells above 2 keeps the guess",
     root({address_cells(3), size_cells(1)}, {memory_node("memory@0", {reg(cells({0, 0, 0x60000000, 0x100000}))})}),
     0x40000000, 0x40000000},
    {"#size-cells above 2 keeps the guess",
     root({address_cells(1), size_cells(3)}, {memory_node("memory@0", {reg(cells({0x60000000, 0, 0, 0x100000}))})}),
     0x40000000, 0x40000000},
    {"#address-cells 0 keeps the guess",
     root({address_cells(0), size_cells(1)}, {memory_node("memory@0", {reg(cells({0x60000000, 0x100000}))})}),
     0x40000000, 0x40000000},
    {"#size-cells 0 keeps the guess",
     root({address_cells(1), size_cells(0)}, {memory_node("memory@0", {reg(cells({0x60000000, 0x100000}))})}),
     0x40000000, 0x40000000},
    // With no address cell a base would come from before the bank: a guess
    // above every cell keeps that from containing it.
    {"#address-cells 0 keeps the guess whatever the banks would say",
     root({address_cells(0), size_cells(1)}, {memory_node("memory@0", {reg(eight_cells_of(0x10000000))})}),
     0xf8000000, 0xf8000000},
    {"#address-cells 3 keeps the guess whatever the banks would say",
     root({address_cells(3), size_cells(1)}, {memory_node("memory@0", {reg(eight_cells_of(0x60000000))})}),
     0x40000000, 0x40000000},
    {"#size-cells 0 keeps the guess whatever the banks would say",
     root({address_cells(1), size_cells(0)}, {memory_node("memory@0", {reg(eight_cells_of(0x60000000))})}),
     0x40000000, 0x40000000},
    {"#size-cells 3 keeps the guess whatever the banks would say",
     root({address_cells(1), size_cells(3)}, {memory_node("memory@0", {reg(eight_cells_of(0x60000000))})}),
     0x40000000, 0x40000000},
    {"a node named memory without device_type is not a memory node",
     root({address_cells(1), size_cells(1)}, {{"memory@60000000", {reg(cells({0x60000000, 0x100000}))}, {}}}),
     0x40000000, 0x40000000},
    {"device_type must be exactly \"memory\"",
     root({address_cells(1), size_cells(1)},
          {{"a", {{"device_type", text("memoryx")}, reg(cells({0x60000000, 0x100000}))}, {}},
           {"b", {{"device_type", text("memor")}, reg(cells({0x70000000, 0x100000}))}, {}},
           {"c", {{"device_type", text("Memory")}, reg(cells({0x80000000, 0x100000}))}, {}}}),
     0x40000000, 0x40000000},
    {"a memory node without a bank list is skipped",
     root({address_cells(1), size_cells(1)},
          {memory_node("memory@0", {}), memory_node("memory@60000000", {reg(cells({0x60000000, 0x100000}))})}),
     0x40000000, 0x60000000},
    {"a tree without memory nodes keeps the guess", root({address_cells(1), size_cells(1)}, {{"chosen", {}, {}}}),
     0x40000000, 0x40000000},
};

// Without a name generator the tests are numbered by position, so a case added in the middle
// renumbers those after it. Each case runs through both tests of the suite.
INSTANTIATE_TEST_SUITE_P(Banks, ValidMemoryStart, testing::ValuesIn(kBankCases));

class DamagedTreeStart : public testing::TestWithParam<DamagedTree> {};

// Each blob is exactly its bytes long, so that a read past it fails the run.
TEST_P(DamagedTreeStart, GivesTheExpectedStartReadingOnlyTheTree) {
  const DamagedTree &t = GetParam();
  // Both bank bases are multiples of 2 MiB, so rounding leaves them alone and the start names the
  // node it came from. The damaged node's bank is the lower one and wins whenever it is still
  // read; otherwise the first node's 0x40600000 comes out.
  EXPECT_EQ(validate_memory_start(DAMAGED_TREE_GUESS, t.blob.data()), t.expected_start);
  EXPECT_EQ(reference_memory_start(DAMAGED_TREE_GUESS, t.blob.data()), t.expected_start);
}

// The names become part of the test names, where GoogleTest accepts only letters, digits and
// underscores, and no name twice.
INSTANTIATE_TEST_SUITE_P(Damage, DamagedTreeStart, testing::ValuesIn(damaged_trees()),
                         [](const auto &info) { return info.param.name; });

// A tree in which a bank moves the result away from the guess, so that a
// result equal to the guess shows that the tree was not used.
Bytes tree_with_high_bank() {
  // The empty node after the memory node gives the tests a place to break the structure once the
  // bank has been passed. The bank ends at 0x60100000 and so does not hold the guess 0x40000000
  // that they use.
  return build_tree(root({address_cells(1), size_cells(1)},
                         {memory_node("memory@60000000", {reg(cells({0x60000000, 0x100000}))}),
                          {"later", {}, {}}}));
}

void store_be32(uint8_t *at, uint32_t value) {
  const Bytes b = cells({value});
  std::memcpy(at, b.data(), 4);
}

TEST(ValidateMemoryStart, KeepsTheGuessWithoutATree) {
  EXPECT_EQ(validate_memory_start(0x40000000, nullptr), 0x40000000u);
}

TEST(ValidateMemoryStart, KeepsTheGuessForAnAtagList) {
  // ATAG_CORE without data, then ATAG_NONE.
  const uint32_t atags[] = {2, 0x54410001, 0, 0};
  // The list is 16 bytes long, shorter than any tree header that is read here, so its first word
  // has to settle the matter before later header fields are looked at.
  EXPECT_EQ(validate_memory_start(0x40000000, atags), 0x40000000u);
}

TEST(ValidateMemoryStart, SeesTheBankOfAnIntactTree) {
  Bytes blob = tree_with_high_bank();
  // The baseline for the tests below: the undamaged tree gives 0x60000000, so a result of
  // 0x40000000 there comes from the damage.
  EXPECT_EQ(validate_memory_start(0x40000000, blob.data()), 0x60000000u);
}

TEST(ValidateMemoryStart, KeepsTheGuessForABrokenHeader) {
  // The offset counts bytes from the start of the blob, and the value is stored big-endian like
  // the rest of the header.
  struct Damage {
    const char *what;
    size_t field_offset;
    uint32_t value;
  };
  // Each row changes one header word and leaves the others sound. The first is the magic
  // 0xd00dfeed with its bytes reversed. The value 0x100000 lies outside whatever build_tree can
  // return, since its buffer is 64 KiB.
  const Damage damages[] = {
      {"magic", 0, 0xedfe0dd0},
      {"total size smaller than the header", 4, 8},
      {"structure block beyond the total size", 8, 0x100000},
      {"strings block beyond the total size", 12, 0x100000},
      {"unknown version", 20, 1},
      {"structure block larger than the tree", 36, 0x100000},
  };
  for (const Damage &d : damages) {
    // A fresh blob for each row, so that damages do not add up and each is refused on its own
    // account.
    Bytes blob = tree_with_high_bank();
    store_be32(blob.data() + d.field_offset, d.value);
    EXPECT_EQ(validate_memory_start(0x40000000, blob.data()), 0x40000000u) << d.what;
  }
}

TEST(ValidateMemoryStart, KeepsWhatItSawBeforeABrokenStructure) {
  Bytes blob = tree_with_high_bank();
  // libfdt gives node offsets from the start of the structure block, not of the blob, so the
  // block's own offset is added before writing.
  const int later = fdt_path_offset(blob.data(), "/later");
  // A negative offset is an error code; used as a position it would put the tag in the wrong
  // place, so the test stops here.
  ASSERT_GE(later, 0);
  // The node's begin tag becomes a tag that no tree holds: the walk ends there.
  store_be32(blob.data() + fdt_off_dt_struct(blob.data()) + later, 0xdeadbeef);
  // The memory node comes before the broken tag, so its bank has already been counted and still
  // decides the start.
  EXPECT_EQ(validate_memory_start(0x40000000, blob.data()), 0x60000000u);
}

TEST(ValidateMemoryStart, KeepsTheGuessWhenTheBrokenStructureComesFirst) {
  Bytes blob = tree_with_high_bank();
  const int memory = fdt_path_offset(blob.data(), "/memory@60000000");
  ASSERT_GE(memory, 0);
  // The same damage as in the test before, now on the begin tag of the memory node itself, so the
  // walk ends before it has seen a bank.
  store_be32(blob.data() + fdt_off_dt_struct(blob.data()) + memory, 0xdeadbeef);
  EXPECT_EQ(validate_memory_start(0x40000000, blob.data()), 0x40000000u);
}

TEST(ValidateMemoryStart, ReadsNothingPastADeviceTypeAtTheBlobsEnd) {
  // Header, an empty reservation map, the strings, then a structure block
  // that stops right after the root's empty "device_type": the value lies at
  // the very end of the blob, with no terminator left to read.
  Bytes blob = cells({FDT_MAGIC, 88, 68, 56, 40, 17, 16, 0, 12, 20});
  // The 16 zero bytes after the 40-byte header are the entry that ends the reservation map.
  blob.resize(56, 0);
  // Eleven letters and the NUL make the 12 bytes of the strings block, so the block after it
  // starts on a whole word.
  blob = concat(blob, text("device_type"));
  // The root's begin tag, its empty name padded to a word, then a property of length 0 whose name
  // is at offset 0 of the strings. No end tag follows; comparing seven bytes with "memory" without
  // looking at the length first would read past the blob.
  blob = concat(blob, cells({FDT_BEGIN_NODE, 0, FDT_PROP, 0, 0}));
  ASSERT_EQ(blob.size(), 88u);
  const Bytes exact(blob.begin(), blob.end());  // no spare capacity behind it
  // If the header were refused, the guess would come back without the property being looked at,
  // and the last check would pass while showing nothing.
  ASSERT_EQ(fdt_check_header(exact.data()), 0);
  EXPECT_EQ(validate_memory_start(0x40000000, exact.data()), 0x40000000u);
}

TEST(ReadRootCellCount, ReadsTheFirstCellOrDefaultsToOne) {
  // One property is longer than a cell and one is shorter: of 2 and 7 only the 2 counts, and three
  // bytes make no cell, so that count falls back to 1.
  Bytes blob = build_tree(root({{"#address-cells", cells({2, 7})}, {"#size-cells", raw({0, 0, 0})}}, {}));
  EXPECT_EQ(read_root_cell_count(blob.data(), "#address-cells"), 2u);
  EXPECT_EQ(read_root_cell_count(blob.data(), "#size-cells"), 1u);
  // The root has no such property, which gives the same default as one that is too short.
  EXPECT_EQ(read_root_cell_count(blob.data(), "#interrupt-cells"), 1u);
}

}  // namespace
