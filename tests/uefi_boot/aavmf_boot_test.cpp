// The boot image started by qemu-efi-arm's 32-bit firmware (AAVMF, in
// pflash with a private copy of its variables) on -M virt -cpu cortex-a15:
// as the -kernel image with the -append text as its load options, and from
// a FAT disk, through the UEFI shell's startup.nsh or as the removable-media
// boot file. The firmware hands over in SVC mode with the MMU on.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/harness/fat_disk_image.h"
#include "tests/harness/qemu_boot.h"
#include "tests/harness/scratch_directory.h"
#include "tests/legacy_boot/boot_image_fixtures.h"
#include "tests/uefi_boot/uefi_boot_expectations.h"

namespace {

const char AAVMF_VENDOR[] = "EDK_II";
const char AAVMF_STATE[] = "svc-mmu-on";

}  // namespace

// Blanks, a quoted value with a blank inside and a '=' in a value: the
// kernel's "bootargs" must be the text exactly. (QEMU's own tree, which the
// firmware hands on, carries the same text; the startup-script boot below
// is where only the boot program can have written it.)
TEST(AavmfBoot, KernelImageWithTheAppendTextAsLoadOptions) {
  QemuBoot boot = aavmf_boot();
  boot.kernel = boot_image_of_test_kernel();
  boot.append = "console=ttyAMA0,115200 root=/dev/vda2 rw init=\"/sbin/init --single\" nokaslr";
  QemuRun run = boot_under_qemu(boot);
  expect_uefi_boot(run, boot, {AAVMF_STATE, AAVMF_VENDOR, boot.append, RuntimeLayout::window});
  EXPECT_NE(run.serial.find("EFI stub: Booting Velto Kernel..."), std::string::npos) << run.serial;
}

TEST(AavmfBoot, NovamapLeavesRuntimeRegionsAtTheirPhysicalAddresses) {
  QemuBoot boot = aavmf_boot();
  boot.kernel = boot_image_of_test_kernel();
  boot.append = "efi=novamap";
  expect_uefi_boot(boot_under_qemu(boot), boot,
                   {AAVMF_STATE, AAVMF_VENDOR, boot.append, RuntimeLayout::physical});
}

// Without -append QEMU's own tree has no "bootargs": what the kernel finds
// is the shell's command line, which the shell passes whole, the image's
// path included. "quiet" hides the information messages but not the
// processor-mode message, which comes before the options are read.
TEST(AavmfBoot, FatDiskThroughTheShellsStartupScript) {
  ScratchDirectory dir;
  std::string disk = (dir.path() / "disk.img").string();
  const std::string command = "fs0:\\EFI\\velto\\velto.efi quiet root=/dev/vda2";
  make_fat_disk_image(disk, {{"EFI/velto/velto.efi", boot_image_of_test_kernel()}},
                      command + "\r\n");
  QemuBoot boot = aavmf_shell_boot(disk);
  QemuRun run = boot_under_qemu(boot);
  expect_uefi_boot(run, boot, {AAVMF_STATE, AAVMF_VENDOR, command, RuntimeLayout::window});
  EXPECT_EQ(run.serial.find("Booting Velto Kernel"), std::string::npos) << run.serial;
}

// The firmware's boot manager starts EFI/BOOT/BOOTARM.EFI by itself, with
// no load options: the kernel's tree has no "bootargs".
TEST(AavmfBoot, FatDiskAsRemovableMedia) {
  ScratchDirectory dir;
  std::string disk = (dir.path() / "disk.img").string();
  make_fat_disk_image(disk, {{"EFI/BOOT/BOOTARM.EFI", boot_image_of_test_kernel()}});
  QemuBoot boot = aavmf_boot();
  boot.extra_args = fat_disk_qemu_args(disk);
  expect_uefi_boot(boot_under_qemu(boot), boot,
                   {AAVMF_STATE, AAVMF_VENDOR, std::nullopt, RuntimeLayout::window});
}
