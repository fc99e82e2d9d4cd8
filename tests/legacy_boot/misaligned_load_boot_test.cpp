// The image placed by a boot loader at addresses that are multiples of 4 but
// not of 32, in HYP mode and in SVC mode, with a kernel that is written below
// the running code and with one that overlaps it, so that the image must copy
// itself past the kernel's end first. The HYP vector base only takes 32-byte
// aligned tables: after a HYP-mode boot the kernel must find the image's
// kernel-entry table in force, aligned, as after a boot from an aligned
// address.
#include <gtest/gtest.h>

#include "tests/harness/qemu_boot.h"
#include "tests/legacy_boot/boot_image_fixtures.h"
#include "tests/legacy_boot/kernel_entry_checks.h"

namespace {

constexpr uint32_t TEXT_OFFSET = 0x8000;
constexpr uint32_t SMALL_KERNEL = 0;  // the test kernel as built
constexpr uint32_t LARGE_KERNEL = 4u << 20;
constexpr uint32_t BOOT_HEAP_SIZE = 0x10000, PAGE_DIRECTORY_SIZE = 0x4000;
constexpr uint32_t LOAD_OFFSETS[] = {0x4, 0x14, 0x1c};

struct Board {
  const char *name;
  QemuMachine machine;
  bool hyp;                   // the machine resets in HYP mode
  uint32_t image_base;        // a 32-byte boundary in RAM; the offsets are added
  uint32_t trampoline_address;
  uint32_t machine_type;
  std::vector<uint32_t> kernel_sizes;
};

std::vector<Board> boards() {
  return {
      {"virt_hyp_a15", machine_virt_hyp("cortex-a15"), true, 0x48010000, 0x4f000000, 0x12345678,
       {SMALL_KERNEL, LARGE_KERNEL}},
      {"virt_hyp_a7", machine_virt_hyp("cortex-a7"), true, 0x48010000, 0x4f000000, 0x12345678,
       {SMALL_KERNEL, LARGE_KERNEL}},
      {"virt", machine_virt(), false, 0x48010000, 0x4f000000, 0x12345678, {LARGE_KERNEL}},
      {"versatilepb", machine_versatilepb(), false, 0x10000, 0x07000000, 0x183,
       {SMALL_KERNEL, LARGE_KERNEL}},
      // An ARMv4 core: the relocation path must run there too.
      {"integratorcp_sa1110", machine_integratorcp("sa1110"), false, 0x10000, 0x07000000, 0x113,
       {LARGE_KERNEL}},
  };
}

struct LoadCase {
  Board board;
  uint32_t offset;
  uint32_t kernel_size;
  std::string name() const {
    char buf[80];
    snprintf(buf, sizeof buf, "%s_at_0x%x_%s", board.name, offset,
             kernel_size == SMALL_KERNEL ? "small" : "large");
    return buf;
  }
};

void PrintTo(const LoadCase &c, std::ostream *os) { *os << c.name(); }

std::vector<LoadCase> cases() {
  std::vector<LoadCase> all;
  for (const Board &b : boards())
    for (uint32_t size : b.kernel_sizes)
      for (uint32_t offset : LOAD_OFFSETS) all.push_back({b, offset, size});
  return all;
}

class MisalignedLoadBoot : public ::testing::TestWithParam<LoadCase> {};

TEST_P(MisalignedLoadBoot, KernelRunsFromItsExecutionAddress) {
  const LoadCase &c = GetParam();
  const uint32_t load = c.board.image_base + c.offset;
  ASSERT_NE(load % 32, 0u);
  std::string image = boot_image_of_test_kernel(c.kernel_size);
  auto symbols = image_symbols(image);
  // No device tree: the kernel goes to the 128 MiB boundary below the image.
  const uint32_t entry = (load & 0xf8000000) + TEXT_OFFSET;
  const uint32_t kernel_end =
      entry + static_cast<uint32_t>(read_bytes(test_kernel_file(c.kernel_size)).size());
  const bool relocates = c.kernel_size == LARGE_KERNEL;
  ASSERT_EQ(kernel_end > load + symbols.at("common_boot_path"), relocates)
      << "the kernel must overlap the running code exactly when it is the large one";
  ASSERT_LT(entry, load + symbols.at("boot_stack_top") + BOOT_HEAP_SIZE + PAGE_DIRECTORY_SIZE)
      << "the kernel would lie above the image";

  QemuBoot boot;
  boot.machine = c.board.machine;
  boot.loader_files = {
      {image, load, false},
      {trampoline(c.board.machine_type, 0, load, "trampoline-" + c.name()),
       c.board.trampoline_address, true},
  };
  QemuRun run = boot_under_qemu(boot);
  ASSERT_TRUE(run.reported()) << run.describe();
  if (!c.board.hyp) {
    expect_svc_entry(*run.report, {c.board.machine_type, 0, entry});
    return;
  }
  // Where the image ended up running: at the 32-byte boundary below the
  // load address, and after a relocation past the kernel's end.
  uint32_t runs_at = relocates ? relocated_image_base(image, kernel_end) : load & ~0x1fu;
  expect_hyp_entry(*run.report, {c.board.machine_type, 0, entry}, image,
                   runs_at + symbols.at("kernel_entry_hyp_vectors"));
}

INSTANTIATE_TEST_SUITE_P(Loads, MisalignedLoadBoot, ::testing::ValuesIn(cases()),
                         [](const auto &info) { return info.param.name(); });

}  // namespace
