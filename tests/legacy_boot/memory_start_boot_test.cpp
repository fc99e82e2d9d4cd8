// The memory start checked against hand-made device trees. The image, the
// tree and a trampoline that enters the image as a boot loader would are
// placed with QEMU's generic loader, so that QEMU leaves the trees as they
// are. The image runs at 0x41000000, so the calculated memory start (its
// address rounded down to 128 MiB) is 0x40000000.
#include <gtest/gtest.h>

#include "tests/harness/qemu_boot.h"
#include "tests/legacy_boot/boot_image_fixtures.h"
#include "tests/legacy_boot/kernel_entry_checks.h"

namespace {

constexpr uint32_t IMAGE_ADDRESS = 0x41000000;
constexpr uint32_t TREE_ADDRESS = 0x40e00000;
constexpr uint32_t TRAMPOLINE_ADDRESS = 0x40f00000;
constexpr uint32_t MACHINE_TYPE = 0x12345678;

struct TreeCase {
  const char *name;
  const char *memory_nodes;  // device-tree source inside the root node
  uint32_t expected_entry;
};

const TreeCase kTrees[] = {
    {"bank_contains_calculated_start",
     "#address-cells = <1>; #size-cells = <1>;"
     "memory@40000000 { device_type = \"memory\"; reg = <0x40000000 0x10000000>; };",
     0x40008000},
    // No bank holds 0x40000000: the lowest base, rounded up to 2 MiB.
    {"banks_above_calculated_start",
     "#address-cells = <1>; #size-cells = <1>;"
     "memory@40500000 { device_type = \"memory\"; reg = <0x40500000 0x3b00000>; };"
     "memory@40300000 { device_type = \"memory\"; reg = <0x40300000 0x100000>; };",
     0x40408000},
    // reg alone would contain the calculated start; the usable list wins.
    {"usable_memory_beside_reg",
     "#address-cells = <1>; #size-cells = <1>;"
     "memory@40000000 { device_type = \"memory\"; reg = <0x40000000 0x10000000>;"
     " velto,usable-memory = <0x40600000 0x9a00000>; };",
     0x40608000},
    // Two address cells: a bank above 4 GiB is ignored, the other counts.
    {"two_address_cells",
     "#address-cells = <2>; #size-cells = <2>;"
     "memory@140000000 { device_type = \"memory\"; reg = <0x1 0x40000000 0x0 0x10000000>; };"
     "memory@40a00000 { device_type = \"memory\"; reg = <0x0 0x40a00000 0x0 0x5600000>; };",
     0x40a08000},
    {"two_cells_containing",
     "#address-cells = <2>; #size-cells = <2>;"
     "memory@40000000 { device_type = \"memory\"; reg = <0x0 0x40000000 0x0 0x10000000>; };",
     0x40008000},
};

class MemoryStartBoot : public ::testing::TestWithParam<TreeCase> {};

TEST_P(MemoryStartBoot, KernelEnteredAtValidatedStartPlusTextOffset) {
  const TreeCase &c = GetParam();
  QemuBoot boot;
  std::string tree = compile_device_tree(
      std::string("/dts-v1/; / { model = \"velto-test\"; ") + c.memory_nodes + " };", c.name);
  boot.loader_files = {
      {boot_image_of_test_kernel(), IMAGE_ADDRESS, false},
      {tree, TREE_ADDRESS, false},
      {trampoline(MACHINE_TYPE, TREE_ADDRESS, IMAGE_ADDRESS, std::string("enter-") + c.name),
       TRAMPOLINE_ADDRESS, true},
  };
  QemuRun run = boot_under_qemu(boot);
  ASSERT_TRUE(run.reported()) << run.describe();
  expect_svc_entry(*run.report, {MACHINE_TYPE, TREE_ADDRESS, c.expected_entry});
}

INSTANTIATE_TEST_SUITE_P(Trees, MemoryStartBoot, ::testing::ValuesIn(kTrees),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
