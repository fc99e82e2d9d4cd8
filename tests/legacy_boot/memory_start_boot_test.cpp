// The memory start checked against hand-made device trees. The image, the
// tree and a trampoline that enters the image as a boot loader would are
// placed with QEMU's generic loader, so that QEMU leaves the trees as they
// are. The calculated memory start is the image's address rounded down to
// 128 MiB.
#include <gtest/gtest.h>

#include "tests/harness/qemu_boot.h"
#include "tests/legacy_boot/boot_image_fixtures.h"
#include "tests/legacy_boot/kernel_entry_checks.h"
#include "tests/memory_start/damaged_trees.h"

namespace {

constexpr uint32_t TEXT_OFFSET = 0x8000;
constexpr uint32_t MACHINE_TYPE = 0x12345678;

struct Placement {
  QemuMachine machine;
  uint32_t image;
  uint32_t tree;
  uint32_t trampoline;
};

// RAM at 0x40000000: the calculated start is 0x40000000.
Placement on_virt() { return {machine_virt(), 0x41000000, 0x40e00000, 0x40f00000}; }
// An ARMv5TE core, RAM at 0: the calculated start is 0.
Placement on_arm926() { return {machine_integratorcp("arm926"), 0x01000000, 0x00e00000, 0x00f00000}; }
// versatilepb, 128 MiB at 0: the calculated start is 0.
Placement on_versatilepb() { return {machine_versatilepb(), 0x01000000, 0x00e00000, 0x00f00000}; }

QemuRun boot_with_tree(const Placement &at, const std::string &tree, const std::string &name) {
  QemuBoot boot;
  boot.machine = at.machine;
  boot.loader_files = {
      {boot_image_of_test_kernel(), at.image, false},
      {tree, at.tree, false},
      {trampoline(MACHINE_TYPE, at.tree, at.image, "enter-" + name), at.trampoline, true},
  };
  return boot_under_qemu(boot);
}

struct TreeCase {
  const char *name;
  Placement (*placement)();
  const char *memory_nodes;  // device-tree source inside the root node
  uint32_t expected_entry;
  const char *tree_version = "17";  // of the blob dtc writes
};

const TreeCase kTrees[] = {
    {"bank_contains_calculated_start", on_virt,
     "#address-cells = <1>; #size-cells = <1>;"
     "memory@40000000 { device_type = \"memory\"; reg = <0x40000000 0x10000000>; };",
     0x40008000},
    // No bank holds 0x40000000: the lowest base, rounded up to 2 MiB.
    {"banks_above_calculated_start", on_virt,
     "#address-cells = <1>; #size-cells = <1>;"
     "memory@40500000 { device_type = \"memory\"; reg = <0x40500000 0x3b00000>; };"
     "memory@40300000 { device_type = \"memory\"; reg = <0x40300000 0x100000>; };",
     0x40408000},
    // reg alone would contain the calculated start; the usable list wins.
    {"usable_memory_beside_reg", on_virt,
     "#address-cells = <1>; #size-cells = <1>;"
     "memory@40000000 { device_type = \"memory\"; reg = <0x40000000 0x10000000>;"
     " velto,usable-memory = <0x40600000 0x9a00000>; };",
     0x40608000},
    // Two address cells: a bank above 4 GiB is ignored, the other counts.
    {"two_address_cells", on_virt,
     "#address-cells = <2>; #size-cells = <2>;"
     "memory@140000000 { device_type = \"memory\"; reg = <0x1 0x40000000 0x0 0x10000000>; };"
     "memory@40a00000 { device_type = \"memory\"; reg = <0x0 0x40a00000 0x0 0x5600000>; };",
     0x40a08000},
    {"two_cells_containing", on_virt,
     "#address-cells = <2>; #size-cells = <2>;"
     "memory@40000000 { device_type = \"memory\"; reg = <0x0 0x40000000 0x0 0x10000000>; };",
     0x40008000},
    // The only bank starts above the calculated start 0: the kernel moves
    // up to it, rounded to 2 MiB.
    {"arm926_only_bank_above_calculated_start", on_arm926,
     "#address-cells = <1>; #size-cells = <1>;"
     "memory@300000 { device_type = \"memory\"; reg = <0x300000 0x7d00000>; };",
     0x00408000},
    // A tree of version 16 has no structure-block size; it is read all the
    // same, and its only bank, above the image, moves the kernel there.
    {"versatilepb_version_16_tree_bank_above_the_image", on_versatilepb,
     "#address-cells = <1>; #size-cells = <1>;"
     "memory@4000000 { device_type = \"memory\"; reg = <0x4000000 0x4000000>; };",
     0x04008000, "16"},
};

class MemoryStartBoot : public ::testing::TestWithParam<TreeCase> {};

TEST_P(MemoryStartBoot, KernelEnteredAtValidatedStartPlusTextOffset) {
  const TreeCase &c = GetParam();
  const Placement at = c.placement();
  std::string tree = compile_device_tree(
      std::string("/dts-v1/; / { model = \"velto-test\"; ") + c.memory_nodes + " };", c.name,
      {"-V", c.tree_version});
  const std::vector<uint8_t> blob = read_bytes(tree);
  ASSERT_GE(blob.size(), 24u);
  const uint32_t version = uint32_t(blob[20]) << 24 | blob[21] << 16 | blob[22] << 8 | blob[23];
  ASSERT_EQ(std::to_string(version), c.tree_version) << "the version dtc wrote";
  QemuRun run = boot_with_tree(at, tree, c.name);
  ASSERT_TRUE(run.reported()) << run.describe();
  expect_svc_entry(*run.report, {MACHINE_TYPE, at.tree, c.expected_entry});
}

INSTANTIATE_TEST_SUITE_P(Trees, MemoryStartBoot, ::testing::ValuesIn(kTrees),
                         [](const auto &info) { return std::string(info.param.name); });

// Damaged trees at the very end of RAM (512 MiB on virt, ending at
// 0x60000000): a read that runs past a tree leaves RAM and aborts, and a
// walk that never ends never reaches the kernel.
constexpr uint32_t VIRT_512_MIB_RAM_END = 0x60000000;

class DamagedTreeBoot : public ::testing::TestWithParam<DamagedTree> {};

TEST_P(DamagedTreeBoot, KernelEnteredAtTheStartTheTreeLeaves) {
  const DamagedTree &t = GetParam();
  Placement at = on_virt();
  at.machine.memory_mib = 512;
  at.tree = (VIRT_512_MIB_RAM_END - static_cast<uint32_t>(t.blob.size())) & ~7u;
  ASSERT_EQ(at.image & 0xf8000000, DAMAGED_TREE_GUESS);
  QemuRun run = boot_with_tree(at, fixture_file(t.blob, "damaged-" + t.name + ".dtb"), t.name);
  ASSERT_TRUE(run.reported()) << run.describe();
  expect_svc_entry(*run.report, {MACHINE_TYPE, at.tree, t.expected_start + TEXT_OFFSET});
}

INSTANTIATE_TEST_SUITE_P(Damage, DamagedTreeBoot, ::testing::ValuesIn(damaged_trees()),
                         [](const auto &info) { return info.param.name; });

}  // namespace
