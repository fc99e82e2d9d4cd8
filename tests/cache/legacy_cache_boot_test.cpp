// The legacy road under QEMU on one processor model for each table row that
// QEMU reaches: the row the core's MIDR selects, the kernel's entry state
// and the page directory caches_enable left 16 KiB below the kernel, entry
// by entry against what build_identity_map must have written. Both outcomes
// of the early cache decision are booted: caches on at once (QEMU's loader
// puts the image above the kernel execution address) and deferred until
// after the bss clear (the image placed below it, at the start of RAM).
#include <gtest/gtest.h>

#include "tests/cache/expected_processor_table.h"
#include "tests/cache/identity_map_model.h"
#include "tests/harness/qemu_boot.h"
#include "tools/elf/elf32_file.h"

namespace {

constexpr uint32_t TEXT_OFFSET = 0x8000;
constexpr uint32_t BOOT_HEAP_SIZE = 0x10000;

struct ImageSymbols {
  uint32_t build_identity_map, relocation_restart, common_boot_path, bss_end, boot_stack_top;
};

const ImageSymbols &image_symbols() {
  static const ImageSymbols symbols = [] {
    Elf32File elf(std::string(BOOT_IMAGE) + ".elf");
    auto get = [&](const char *name) {
      auto value = elf.symbol_value(name);
      if (!value) throw std::runtime_error(std::string("boot image lacks ") + name);
      return *value;
    };
    return ImageSymbols{get("build_identity_map"), get("relocation_restart"),
                        get("common_boot_path"), get("bss_end"), get("boot_stack_top")};
  }();
  return symbols;
}

struct MatrixBoot {
  const char *name;
  QemuMachine machine;
  uint32_t midr;
  bool place_at_ram_start;  // hand-placed at RAM start: caches deferred
  bool vmsa = true;         // for the CPUID scheme: ID_MMFR0 shows a VMSA
};

void PrintTo(const MatrixBoot &b, std::ostream *os) { *os << b.name; }

std::vector<MatrixBoot> matrix() {
  return {
      {"arm926", machine_versatilepb(), 0x41069265, false},
      {"arm946", machine_integratorcp("arm946"), 0x41059461, false},
      {"arm1026", machine_integratorcp("arm1026"), 0x4106a262, false},
      {"arm1136-r2", machine_integratorcp("arm1136-r2"), 0x4107b362, false},
      {"arm1136", machine_realview_eb("arm1136"), 0x4117b363, false},
      {"arm1176", machine_integratorcp("arm1176"), 0x410fb767, false},
      {"arm11mpcore", machine_realview_eb("arm11mpcore"), 0x410fb022, false},
      {"cortex-a7", machine_virt("cortex-a7"), 0x410fc075, false},
      {"cortex-a8", machine_realview_eb("cortex-a8"), 0x410fc080, false},
      {"cortex-a9", machine_vexpress_a9(), 0x410fc090, false},
      {"cortex-a15", machine_virt("cortex-a15"), 0x414fc0f0, false},
      {"cortex-r5", machine_integratorcp("cortex-r5"), 0x411fc153, false, false},
      {"pxa255", machine_integratorcp("pxa255"), 0x69052d00, false},
      {"pxa270", machine_integratorcp("pxa270"), 0x69054110, false},
      {"sa1100", machine_integratorcp("sa1100"), 0x4401a11b, false},
      {"sa1110", machine_integratorcp("sa1110"), 0x6901b119, false},
      {"ti925t", machine_integratorcp("ti925t"), 0x54029252, false},
      // deferred caches
      {"arm926 deferred", machine_versatilepb(), 0x41069265, true},
      {"cortex-a8 deferred", machine_realview_eb("cortex-a8"), 0x410fc080, true},
      {"cortex-a15 deferred", machine_vexpress_a15(), 0x414fc0f0, true},
  };
}

// Where build_identity_map ran: in the image where it was loaded, or in
// the copy when the kernel would have overwritten code still to run.
uint32_t identity_map_code_address(uint32_t load, uint32_t kernel, uint32_t kernel_size) {
  const ImageSymbols &s = image_symbols();
  uint32_t offset = 0;
  bool above = kernel >= load + s.boot_stack_top + BOOT_HEAP_SIZE + 0x4000;
  if (!above && kernel + kernel_size > load + s.common_boot_path) {
    uint32_t destination = (kernel + kernel_size + 0x900) & ~0xffu;
    offset = destination - ((load + s.relocation_restart) & ~0x1fu);
  }
  return load + s.build_identity_map + offset;
}

class LegacyCacheBoot : public ::testing::TestWithParam<MatrixBoot> {};

TEST_P(LegacyCacheBoot, SelectsItsRowAndLeavesTheIdentityMap) {
  const MatrixBoot &b = GetParam();
  const ExpectedCacheRow &row = expected_processor_table()[expected_row_for(b.midr)];
  const uint32_t kernel = b.machine.ram_start + TEXT_OFFSET;
  const uint32_t load = b.place_at_ram_start ? b.machine.ram_start : qemu_kernel_address(b.machine);

  QemuBoot boot;
  boot.machine = b.machine;
  if (b.place_at_ram_start) {
    boot.loader_files.push_back({BOOT_IMAGE, load, true});
    // The early cache decision must defer here: the running code below the
    // kernel execution address, which lies within reach of the image.
    uint32_t running = load + 0x1000;
    ASSERT_LT(running, kernel);
    ASSERT_LT(kernel, load + image_symbols().bss_end + 0x103ff8);
  } else {
    boot.kernel = BOOT_IMAGE;
    ASSERT_GT(load, kernel) << "caches on at once: the kernel lies below the running code";
  }
  boot.time_limit = std::chrono::milliseconds(15000);
  QemuRun run = boot_under_qemu(boot);
  ASSERT_TRUE(run.reported()) << run.describe();
  const KernelReport &report = *run.report;

  EXPECT_EQ(report.number("midr"), b.midr);
  std::cout << b.name << ": midr " << std::hex << report.number("midr") << " row " << std::dec
            << expected_row_for(report.number("midr")) << " (" << row.enable << ", "
            << row.disable << ", " << row.clean << ")\n";

  // Kernel entry state.
  EXPECT_EQ(report.number("r0"), 0u);
  EXPECT_EQ(report.number("entry"), kernel);
  EXPECT_EQ(report.number("cpsr") & 0xff, 0xd3u) << "SVC mode, IRQ and FIQ masked, ARM state";
  EXPECT_EQ(report.number("sctlr") & 0x5, 0u) << "MMU and data cache off";
  EXPECT_EQ(report.fields.at("checksum"), "ok");

  // The page directory.
  ASSERT_EQ(report.number("pd"), page_directory_address(kernel));
  std::vector<uint32_t> entries = page_directory_from_runs(report.numbers("pd_runs"));
  if (row.enable == "mmu_enable_v4" || row.enable == "mmu_enable_v6" ||
      (row.enable == "mmu_enable_v7" && b.vmsa)) {
    bool v7 = row.enable == "mmu_enable_v7";
    uint32_t code = identity_map_code_address(load, kernel, report.number("size"));
    std::vector<uint32_t> expected = expected_page_directory(kernel, code, v7 ? ATTRS_V7 : ATTRS_V4);
    for (uint32_t i = 0; i < PAGE_DIRECTORY_ENTRIES; ++i)
      if (entries[i] != expected[i]) {
        ADD_FAILURE() << "entry " << std::hex << i << " is " << entries[i] << ", not " << expected[i];
        break;
      }
  } else {
    // A protection unit, or the CPUID scheme without a VMSA: no table.
    EXPECT_EQ(entries, std::vector<uint32_t>(PAGE_DIRECTORY_ENTRIES, 0));
  }
}

INSTANTIATE_TEST_SUITE_P(Models, LegacyCacheBoot, ::testing::ValuesIn(matrix()),
                         [](const ::testing::TestParamInfo<MatrixBoot> &info) {
                           std::string name = info.param.name;
                           for (char &ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

}  // namespace
