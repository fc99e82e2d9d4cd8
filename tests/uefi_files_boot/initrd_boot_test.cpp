// The initial RAM disk end to end: qemu-efi-arm's kernel loader offers the
// -initrd file through Load File 2 on the initrd device path, and U-Boot's
// boot manager the file that the boot option names; the boot program loads
// it below its hard limit and names it in /chosen, and the test kernel
// checks the disk where /chosen says it is.
#include <gtest/gtest.h>

#include "tests/harness/fat_disk_image.h"
#include "tests/harness/qemu_boot.h"
#include "tests/harness/scratch_directory.h"
#include "tests/legacy_boot/boot_image_fixtures.h"
#include "tests/uefi_files_boot/files_boot_fixtures.h"

namespace {

const char *const LOADED = "EFI stub: Loaded initrd from VELTO_EFI_INITRD_MEDIA_GUID device path";
// Not a whole number of pages, so that a size rounded up would show.
constexpr uint32_t RAM_DISK_LENGTH = 70001;

QemuBoot firmware_boot(const std::string &ram_disk, const std::string &append) {
  QemuBoot boot = aavmf_boot();
  boot.kernel = boot_image_of_test_kernel();
  boot.initrd = ram_disk;
  boot.append = append;
  return boot;
}

class UefiInitrdBoot : public ::testing::Test {
 protected:
  ScratchDirectory scratch;
  std::string ram_disk = scratch_file("ramdisk");

  std::string scratch_file(const std::string &name) { return (scratch.path() / name).string(); }

  void SetUp() override { write_ram_disk(ram_disk, RAM_DISK_LENGTH); }
};

TEST_F(UefiInitrdBoot, TheRamDiskArrivesWholeBelowTheHardLimit) {
  QemuBoot boot = firmware_boot(ram_disk, "");
  // 1 GiB of RAM, so that the limit of 512 MiB above the kernel's 4 MiB
  // boundary lies inside RAM and has something to keep the disk from.
  boot.machine.memory_mib = 1024;
  QemuRun run = boot_under_qemu(boot);
  ASSERT_TRUE(run.reported()) << run.describe();
  const KernelReport &report = *run.report;
  ASSERT_EQ(report.fields.at("initrd"), "ok") << run.describe();
  const uint32_t start = report.number("initrd_start"), end = report.number("initrd_end");
  EXPECT_EQ(end - start, RAM_DISK_LENGTH);
  EXPECT_EQ(start % 4096, 0u);
  const uint32_t hard_limit = (report.number("entry") & 0xffc00000) + 0x20000000;
  EXPECT_LE(end, hard_limit);
  // The firmware hands out the highest pages below a limit, so the disk
  // ends just under it; without the limit it would sit near the top of RAM.
  EXPECT_GT(end, hard_limit - 0x1000000);
  EXPECT_NE(run.serial.find(LOADED), std::string::npos) << run.serial;
}

TEST_F(UefiInitrdBoot, NoinitrdLeavesTheOfferedDiskAlone) {
  QemuRun run = boot_under_qemu(firmware_boot(ram_disk, "noinitrd"));
  ASSERT_TRUE(run.reported()) << run.describe();
  EXPECT_EQ(run.report->fields.at("initrd"), "none");
  EXPECT_FALSE(run.report->has("initrd_start"));
  EXPECT_EQ(run.serial.find("initrd"), std::string::npos) << run.serial;
}

TEST_F(UefiInitrdBoot, WithoutADiskNobodyServesTheDevicePath) {
  QemuRun run = boot_under_qemu(firmware_boot("", ""));
  ASSERT_TRUE(run.reported()) << run.describe();
  EXPECT_EQ(run.report->fields.at("initrd"), "none");
  EXPECT_EQ(run.serial.find("initrd"), std::string::npos) << run.serial;
}

TEST_F(UefiInitrdBoot, UBootServesTheRamDiskThatTheBootOptionNames) {
  const std::string file_system = scratch_file("fs.img"), disk = scratch_file("disk.img");
  make_fat_disk_image(file_system, {{"velto.efi", boot_image_of_test_kernel()},
                                    {"boot/ramdisk.img", ram_disk}});
  const DiskPartition partition = write_partitioned_disk(file_system, disk);
  const std::string option = scratch_file("boot-option");
  write_bytes(option, boot_option_with_initrd(partition, "\\velto.efi", "\\boot\\ramdisk.img",
                                              "efi=debug"));
  QemuRun run = boot_under_qemu(u_boot_manager_boot(disk, option));
  ASSERT_TRUE(run.reported()) << run.describe();
  const KernelReport &report = *run.report;
  ASSERT_EQ(report.fields.at("initrd"), "ok") << run.describe();
  EXPECT_EQ(report.number("initrd_end") - report.number("initrd_start"), RAM_DISK_LENGTH);
  EXPECT_NE(run.serial.find(LOADED), std::string::npos) << run.serial;
  // The option's own data became the image's load options.
  EXPECT_NE(run.serial.find("EFI stub: DEBUG: "), std::string::npos) << run.serial;
}

}  // namespace
