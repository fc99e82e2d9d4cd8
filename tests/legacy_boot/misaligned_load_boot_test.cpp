// The image placed by a boot loader at an address that is a multiple of 4
// but not of 32, with a kernel large enough to overlap the running code, so
// that the image must copy itself past the kernel's end first. The copy
// starts at the restart point's 32-byte boundary as it lies at run time; the
// kernel then runs from its execution address with its bytes intact.
#include <gtest/gtest.h>

#include "tests/harness/qemu_boot.h"
#include "tests/legacy_boot/boot_image_fixtures.h"
#include "tests/legacy_boot/kernel_entry_checks.h"

namespace {

constexpr uint32_t TEXT_OFFSET = 0x8000;
constexpr uint32_t LARGE_KERNEL = 4u << 20;
constexpr uint32_t BOOT_HEAP_SIZE = 0x10000, PAGE_DIRECTORY_SIZE = 0x4000;
constexpr uint32_t MISALIGNMENT = 0x14;

struct MisalignedCase {
  const char *name;
  QemuMachine machine;
  uint32_t image_address;  // RAM start + 64 KiB + MISALIGNMENT
  uint32_t trampoline_address;
  uint32_t machine_type;
};

void PrintTo(const MisalignedCase &c, std::ostream *os) { *os << c.name; }

class MisalignedLoadBoot : public ::testing::TestWithParam<MisalignedCase> {};

TEST_P(MisalignedLoadBoot, RelocatedImageRunsTheKernel) {
  const MisalignedCase &c = GetParam();
  ASSERT_NE(c.image_address % 32, 0u);
  std::string image = boot_image_of_test_kernel(LARGE_KERNEL);
  // No device tree: the kernel goes to the 128 MiB boundary below the image.
  uint32_t entry = (c.image_address & 0xf8000000) + TEXT_OFFSET;
  auto symbols = image_symbols(image);
  uint32_t kernel_end =
      entry + static_cast<uint32_t>(read_bytes(test_kernel_file(LARGE_KERNEL)).size());
  ASSERT_GT(kernel_end, c.image_address + symbols.at("common_boot_path")) << "no overlap";
  ASSERT_LT(entry, c.image_address + symbols.at("boot_stack_top") + BOOT_HEAP_SIZE +
                       PAGE_DIRECTORY_SIZE)
      << "the kernel would lie above the image";

  QemuBoot boot;
  boot.machine = c.machine;
  boot.loader_files = {
      {image, c.image_address, false},
      {trampoline(c.machine_type, 0, c.image_address, std::string("misaligned-") + c.name),
       c.trampoline_address, true},
  };
  QemuRun run = boot_under_qemu(boot);
  ASSERT_TRUE(run.reported()) << run.describe();
  expect_svc_entry(*run.report, {c.machine_type, 0, entry});
}

INSTANTIATE_TEST_SUITE_P(
    Machines, MisalignedLoadBoot,
    ::testing::Values(
        MisalignedCase{"versatilepb", machine_versatilepb(), 0x10000 + MISALIGNMENT, 0x07000000,
                       0x183},
        MisalignedCase{"virt", machine_virt(), 0x48010000 + MISALIGNMENT, 0x4f000000,
                       0x12345678}),
    [](const auto &info) { return std::string(info.param.name); });

}  // namespace
