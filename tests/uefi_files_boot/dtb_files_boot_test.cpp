// "dtb=" items end to end: qemu-efi-arm's UEFI shell starts the boot image
// from a FAT disk through startup.nsh, or U-Boot through load and bootefi,
// with the items as load options; the files come from that disk, and the
// test kernel tells by the tree's marker which tree it received.
// Both firmwares hold "SecureBoot" as 0 and "SetupMode" as 1, read-only, as
// long as no key is enrolled: the items are honoured.
#include <gtest/gtest.h>

#include <vector>

#include "tests/harness/fat_disk_image.h"
#include "tests/harness/qemu_boot.h"
#include "tests/harness/scratch_directory.h"
#include "tests/legacy_boot/boot_image_fixtures.h"
#include "tests/uefi_files_boot/files_boot_fixtures.h"

namespace {

// The image with the given load options, then the firmware switched off,
// which ends QEMU when the image returns to the shell.
std::string startup_script(const std::string &options) {
  return "fs0:\\velto.efi " + options + "\r\nreset -s\r\n";
}

class UefiDtbFilesBoot : public ::testing::Test {
 protected:
  ScratchDirectory scratch;
  std::string disk = (scratch.path() / "disk.img").string();

  QemuRun boot_with(const std::vector<FatDiskFile> &trees, const std::string &options) {
    std::vector<FatDiskFile> files = trees;
    files.push_back({"velto.efi", boot_image_of_test_kernel()});
    make_fat_disk_image(disk, files, startup_script(options));
    return boot_under_qemu(aavmf_shell_boot(disk));
  }

  std::string scratch_file(const std::string &name) { return (scratch.path() / name).string(); }
};

TEST_F(UefiDtbFilesBoot, TheNamedTreeReplacesTheFirmwaresWithChosenAdded) {
  const std::string tree = compile_device_tree(marked_tree_source("files-one"), "files-one");
  QemuRun run = boot_with({{"trees/one.dtb", tree}}, "dtb=/trees/one.dtb");
  ASSERT_TRUE(run.reported()) << run.describe();
  EXPECT_EQ(run.report->fields.at("tree_marker"), "files-one");
  EXPECT_EQ(run.report->fields.at("tree_uefi_chosen"), "yes");
  EXPECT_NE(run.serial.find("EFI stub: Using DTB from command line"), std::string::npos)
      << run.serial;
}

// One tree cut in two files: the kernel gets it whole only when the second
// file lands right behind the first. The cut leaves the first file alone in
// its page, so the second one moves both to new pages.
TEST_F(UefiDtbFilesBoot, TwoItemsAreLoadedBackToBack) {
  constexpr uint32_t PATTERN_LENGTH = 6000, CUT = 3000;
  const std::string tree =
      compile_device_tree(marked_tree_source("files-split", PATTERN_LENGTH), "files-split");
  const std::string first = scratch_file("split.1"), second = scratch_file("split.2");
  split_file(tree, CUT, first, second);
  QemuRun run = boot_with({{"trees/split.1", first}, {"trees/split.2", second}},
                          "dtb=trees/split.1 dtb=trees/split.2");
  ASSERT_TRUE(run.reported()) << run.describe();
  EXPECT_EQ(run.report->fields.at("tree_marker"), "files-split");
  EXPECT_EQ(run.report->number("tree_pattern_size"), PATTERN_LENGTH);
  EXPECT_EQ(run.report->fields.at("tree_pattern"), "ok");
}

TEST_F(UefiDtbFilesBoot, AMissingFileReturnsToTheFirmware) {
  QemuRun run = boot_with({}, "dtb=/trees/absent.dtb");
  ASSERT_EQ(run.outcome, QemuOutcome::no_report) << run.describe();
  const size_t open = run.serial.find("EFI stub: ERROR: Failed to open file: trees\\absent.dtb");
  const size_t load = run.serial.find("EFI stub: ERROR: Failed to load device tree!");
  ASSERT_NE(open, std::string::npos) << run.serial;
  ASSERT_NE(load, std::string::npos) << run.serial;
  EXPECT_LT(open, load);
  // The shell went on with the script's next line.
  EXPECT_NE(run.serial.find("reset -s", load), std::string::npos) << run.serial;
}

TEST_F(UefiDtbFilesBoot, UBootHandsTheNamedTreeOnAsWell) {
  const std::string tree = compile_device_tree(marked_tree_source("files-u-boot"), "files-u-boot");
  make_fat_disk_image(disk, {{"velto.efi", boot_image_of_test_kernel()}, {"u-boot.dtb", tree}});
  QemuRun run = boot_under_qemu(u_boot_commands(
      disk, {"load virtio 0 ${kernel_addr_r} velto.efi", "setenv bootargs dtb=u-boot.dtb",
             "bootefi ${kernel_addr_r}"}));
  ASSERT_TRUE(run.reported()) << run.describe();
  EXPECT_EQ(run.report->fields.at("tree_marker"), "files-u-boot");
  EXPECT_EQ(run.report->fields.at("tree_uefi_chosen"), "yes");
  EXPECT_EQ(run.serial.find("Secure Boot"), std::string::npos) << run.serial;
}

}  // namespace
