// Kernels that end right at common_boot_path as the image runs, on
// versatilepb with QEMU's loader. Ending at or before it, the kernel only
// overwrites code that has run, and no copy is made. Ending just past it,
// the image copies itself to the nearest place that its margin allows: the
// routines that still run from the old place during the copy (the cache
// clean) lie within that margin, so a margin too small lets the copy
// overwrite them before they run.
#include <gtest/gtest.h>

#include "tests/harness/qemu_boot.h"
#include "tests/legacy_boot/boot_image_fixtures.h"
#include "tests/legacy_boot/kernel_entry_checks.h"

namespace {

constexpr uint32_t TEXT_OFFSET = 0x8000;
constexpr uint32_t VERSATILE_MACHINE = 0x183, VERSATILE_ATAGS = 0x100;
constexpr uint32_t KERNEL_SIZE_ALIGN = 8;  // what the test kernel's padding allows

struct EdgeCase {
  const char *name;
  bool past;  // the kernel's end lies past common_boot_path
};

void PrintTo(const EdgeCase &c, std::ostream *os) { *os << c.name; }

class RelocationMarginBoot : public ::testing::TestWithParam<EdgeCase> {};

TEST_P(RelocationMarginBoot, KernelEndingAtTheCommonBootPath) {
  const QemuMachine machine = machine_versatilepb();
  const uint32_t load = qemu_kernel_address(machine), entry = machine.ram_start + TEXT_OFFSET;
  auto symbols = image_symbols(boot_image_of_test_kernel());
  const uint32_t up_to_common_path = load + symbols.at("common_boot_path") - entry;
  uint32_t size = up_to_common_path & ~(KERNEL_SIZE_ALIGN - 1);
  if (GetParam().past) size += KERNEL_SIZE_ALIGN;
  ASSERT_EQ(entry + size > load + symbols.at("common_boot_path"), GetParam().past);

  QemuBoot boot;
  boot.machine = machine;
  boot.kernel = boot_image_of_test_kernel(size);
  ASSERT_EQ(image_symbols(boot.kernel).at("common_boot_path"), symbols.at("common_boot_path"))
      << "the kernel's size changed the layout of the code";
  QemuRun run = boot_under_qemu(boot);
  ASSERT_TRUE(run.reported()) << run.describe();
  EXPECT_EQ(run.report->number("size"), size);
  expect_svc_entry(*run.report, {VERSATILE_MACHINE, VERSATILE_ATAGS, entry});
}

INSTANTIATE_TEST_SUITE_P(Edges, RelocationMarginBoot,
                         ::testing::Values(EdgeCase{"ends_at_common_boot_path", false},
                                           EdgeCase{"ends_just_past_it", true}),
                         [](const auto &info) { return std::string(info.param.name); });

}  // namespace
