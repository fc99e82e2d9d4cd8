// What every successful boot through the UEFI road must show, from the test
// kernel's report and the serial console: the kernel entered through the
// re-entry with the UEFI machine type, a device tree and a 2 MiB-aligned
// kernel base in memory reserved for it, the kernel's whole span in it;
// /chosen as the UEFI road writes it; a sound final memory map with its
// runtime regions laid out; and the two
// configuration tables that every such boot installs; and a page directory
// of the boot program's own exactly when the firmware left the MMU off.
#pragma once

#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <string>

#include "tests/cache/identity_map_model.h"
#include "tests/harness/fat_disk_image.h"
#include "tests/harness/qemu_boot.h"
#include "tests/uefi_boot/uefi_boot_fixtures.h"

enum class RuntimeLayout { window, physical };

struct UefiBootExpected {
  std::string firmware_state;   // as the test kernel names it: "svc-mmu-on", "hyp-mmu-off", ...
  std::string firmware_vendor;  // blanks as '_': "EDK_II", "Das_U-Boot"
  std::optional<std::string> bootargs;  // none: /chosen has no "bootargs"
  RuntimeLayout runtime = RuntimeLayout::window;
};

namespace uefi_boot_detail {

constexpr uint32_t PSR_MODE_MASK = 0x1f, PSR_MODE_SVC = 0x13, PSR_MODE_HYP = 0x1a;
constexpr uint32_t CONTROL_M = 1u << 0, CONTROL_C = 1u << 2;
constexpr uint32_t MACHINE_TYPE_UEFI = 0xffffffff, FDT_MAGIC = 0xd00dfeed;
constexpr uint32_t KERNEL_BASE_ALIGN = 0x200000, TEXT_OFFSET = 0x8000;
constexpr uint32_t RESERVE_OFFSET = 0x3000, RESERVE_SIZE = 0x2000000;
constexpr uint32_t EFI_LOADER_DATA = 2;

// A text field, or "(missing)".
inline std::string field(const KernelReport &report, const std::string &key) {
  auto it = report.fields.find(key);
  return it == report.fields.end() ? "(missing)" : it->second;
}

inline bool hyp_state(const std::string &state) { return state.compare(0, 3, "hyp") == 0; }
inline bool mmu_on_state(const std::string &state) {
  return state.size() > 3 && state.compare(state.size() - 3, 3, "-on") == 0;
}

}  // namespace uefi_boot_detail

// A boot that the road refused, started by startup_script_then_off:
// `refusal`, then the entry's own `abort` message, nothing that leaves boot
// services, and the shell back at the script's next line.
inline void expect_refused_from_shell(const QemuRun &run, const std::string &refusal,
                                      const std::string &abort) {
  ASSERT_EQ(run.outcome, QemuOutcome::no_report) << run.describe();
  const size_t refused = run.serial.find(refusal);
  ASSERT_NE(refused, std::string::npos) << run.serial;
  const size_t aborted = run.serial.find(abort, refused);
  ASSERT_NE(aborted, std::string::npos) << run.serial;
  EXPECT_EQ(run.serial.find("Exiting boot services"), std::string::npos) << run.serial;
  EXPECT_NE(run.serial.find(SHELL_SWITCH_OFF, aborted), std::string::npos) << run.serial;
}

inline void expect_uefi_boot(const QemuRun &run, const QemuBoot &boot, const UefiBootExpected &want) {
  using namespace uefi_boot_detail;
  ASSERT_TRUE(run.reported()) << run.describe();
  const KernelReport &report = *run.report;
  SCOPED_TRACE(report.line);
  const uint32_t ram_start = boot.machine.ram_start;
  const uint64_t ram_end = ram_start + (uint64_t{boot.machine.memory_mib} << 20);
  const bool hyp = hyp_state(want.firmware_state), mmu_on = mmu_on_state(want.firmware_state);

  // The kernel's entry: the UEFI machine type, a device tree, HYP mode after
  // a HYP-mode hand-over, translation and data cache off.
  EXPECT_EQ(report.number("r0"), 0u);
  EXPECT_EQ(report.number("r1"), MACHINE_TYPE_UEFI);
  EXPECT_EQ(report.number("boot_data_word"), FDT_MAGIC) << "r2 names a device tree";
  EXPECT_EQ(field(report, "checksum"), "ok");
  EXPECT_EQ(report.number("cpsr") & PSR_MODE_MASK, hyp ? PSR_MODE_HYP : PSR_MODE_SVC);
  EXPECT_EQ(report.number("sctlr") & (CONTROL_M | CONTROL_C), 0u);
  if (hyp) EXPECT_EQ(report.number("hsctlr") & (CONTROL_M | CONTROL_C), 0u);

  // The kernel base is a 2 MiB boundary, and the 32 MiB reserve from 0x3000
  // above it is loader data, carved from RAM.
  const uint32_t entry = report.number("entry");
  EXPECT_EQ(entry % KERNEL_BASE_ALIGN, TEXT_OFFSET);
  const uint32_t reserve = entry - TEXT_OFFSET + RESERVE_OFFSET;
  std::vector<uint32_t> region = report.numbers("entry_region");
  ASSERT_EQ(region.size(), 3u);
  EXPECT_EQ(region[0], EFI_LOADER_DATA);
  EXPECT_LE(region[1], reserve);
  EXPECT_GE(uint64_t{region[2]}, uint64_t{reserve} + RESERVE_SIZE);
  EXPECT_GE(region[1], ram_start);
  EXPECT_LE(region[2], ram_end);
  // The kernel's own bytes, from its entry to the end of its stack, are
  // loader data by the map the kernel is handed.
  EXPECT_EQ(field(report, "kernel_span"), "loader_data");

  // Firmware that left the MMU off makes the boot program turn the caches
  // on with a page directory of its own, 16 KiB below the kernel: the
  // identity map, cacheable over 256 MiB of RAM from the kernel's on (the
  // image lies there, so its own two sections add nothing). With the MMU on
  // it keeps the firmware's mapping and builds none.
  EXPECT_EQ(report.number("pd"), page_directory_address(entry));
  std::vector<uint32_t> directory = page_directory_from_runs(report.numbers("pd_runs"));
  std::vector<uint32_t> identity = expected_page_directory(entry, entry, ATTRS_V7);
  if (mmu_on) {
    EXPECT_NE(directory, identity) << "a page directory of its own";
  } else {
    for (uint32_t i = 0; i < PAGE_DIRECTORY_ENTRIES; ++i)
      if (directory[i] != identity[i]) {
        ADD_FAILURE() << std::hex << "page directory entry " << i << " is " << directory[i]
                      << ", not " << identity[i];
        break;
      }
  }

  // /chosen.
  if (want.bootargs) {
    EXPECT_EQ(report.number("bootargs_length"), want.bootargs->size());
    EXPECT_EQ(report.number("bootargs_fnv1a"), fnv1a(*want.bootargs)) << "bootargs: " << *want.bootargs;
  } else {
    EXPECT_EQ(field(report, "bootargs"), "none");
  }
  EXPECT_EQ(field(report, "uefi_system_table_signature"), "ok");
  EXPECT_GE(report.number("uefi_system_table"), ram_start);
  EXPECT_LT(report.number("uefi_system_table"), ram_end);
  EXPECT_EQ(field(report, "firmware_vendor"), want.firmware_vendor);

  // The final memory map, and its runtime regions laid out in the window
  // from 0x20000000, or left at their physical addresses.
  EXPECT_EQ(field(report, "uefi_mmap_check"), "ok");
  EXPECT_EQ(report.numbers("uefi_mmap").at(3), 1u) << "descriptor version";
  std::vector<RuntimeRegion> runtime = runtime_regions(report);
  ASSERT_FALSE(runtime.empty());
  std::vector<uint32_t> expected = window_layout(runtime);
  for (size_t i = 0; i < runtime.size(); ++i) {
    uint32_t virtual_start = want.runtime == RuntimeLayout::window ? expected[i] : runtime[i].physical;
    EXPECT_EQ(runtime[i].virtual_start, virtual_start)
        << std::hex << "runtime region at 0x" << runtime[i].physical;
  }

  // Both halves of the CPU-state table, at the entry and after the exit, in
  // the state the firmware handed over in; the memory-reservation table
  // empty.
  std::vector<uint32_t> cpu = report.numbers("cpu_state");
  ASSERT_EQ(cpu.size(), 4u);
  for (int half = 0; half < 2; ++half) {
    EXPECT_EQ(cpu[2 * half] & PSR_MODE_MASK, hyp ? PSR_MODE_HYP : PSR_MODE_SVC) << "half " << half;
    EXPECT_EQ((cpu[2 * half + 1] & CONTROL_M) != 0, mmu_on) << "half " << half;
  }
  EXPECT_EQ(field(report, "firmware_state"), want.firmware_state);
  EXPECT_EQ(report.numbers("mem_reserve"), (std::vector<uint32_t>{0, 0, 0, 0}));

  const std::string mode_message = std::string("EFI stub: Entering in ") + (hyp ? "HYP" : "SVC") +
                                   " mode with MMU " + (mmu_on ? "enabled" : "disabled");
  EXPECT_NE(run.serial.find(mode_message), std::string::npos) << run.serial;
  std::cout << "firmware " << field(report, "firmware_vendor") << " handed over in state "
            << field(report, "firmware_state") << "\n";
}
