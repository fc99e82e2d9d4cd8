// What the boots through real UEFI firmware need besides the boot image:
// the U-Boot session that starts it with bootefi, a tiny EFI application
// that makes U-Boot hand over with the MMU off, and the host's side of what
// the test kernel reports (the command line's hash, the runtime regions and
// the layout the UEFI road gives them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/harness/kernel_report.h"
#include "tests/harness/qemu_boot.h"

// Where U-Boot finds the MMU-off application (placed by QEMU's loader):
// free RAM below U-Boot's kernel_addr_r, clear of QEMU's device tree.
constexpr uint32_t MMU_OFF_APPLICATION_ADDRESS = 0x40300000;

// A PE32 EFI application of a few instructions that turns the MMU and the
// data cache off in the mode it runs in (SCTLR in SVC mode, HSCTLR in HYP
// mode) and returns EFI_SUCCESS. Written once per test program.
std::string mmu_off_application();

struct UBootSession {
  std::string bootargs;  // U-Boot's bootargs, which bootefi passes on
  bool mmu_off = false;  // run mmu_off_application() before the image
  // Powers off once bootefi has come back, for a boot that must fail back
  // to the firmware.
  bool power_off_after_return = false;
};

// The answers to U-Boot's serial console: stop the autoboot countdown, set
// the bootargs, take the -kernel image from QEMU's firmware configuration
// device and bootefi it (with U-Boot's own device tree, QEMU's).
std::vector<SerialStep> u_boot_bootefi_steps(const UBootSession &session);
// Adds U-Boot as -bios, the steps, and the MMU-off application when asked.
void boot_with_u_boot(QemuBoot &boot, const UBootSession &session);

// The hash the test kernel reports for /chosen "bootargs" (FNV-1a, 32 bits).
uint32_t fnv1a(const std::string &text);

struct RuntimeRegion {
  uint32_t physical = 0, virtual_start = 0, pages = 0;
};
// The runtime regions of the final memory map as the kernel lists them, in
// map order; throws when the field is not such a list.
std::vector<RuntimeRegion> runtime_regions(const KernelReport &report);
// The virtual start each region must get in the window from 0x20000000:
// laid out in map order, each at a 64 KiB boundary (2 MiB for a 2 MiB-aligned
// region of at least 2 MiB) plus its offset into its 64 KiB block.
std::vector<uint32_t> window_layout(const std::vector<RuntimeRegion> &regions);
