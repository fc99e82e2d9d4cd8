// "dtb=" items end to end: qemu-efi-arm's UEFI shell starts the boot image
// from a FAT disk through startup.nsh, or U-Boot through load and bootefi,
// with the items as load options; the files come from that disk, and the
// test kernel tells by the tree's marker which tree it received.
// Both firmwares hold "SecureBoot" as 0 and "SetupMode" as 1, read-only, as
// long as no key is enrolled: the items are honoured.
#include <gtest/gtest.h>

#include <future>
#include <iterator>
#include <string>
#include <vector>

#include "tests/harness/fat_disk_image.h"
#include "tests/harness/qemu_boot.h"
#include "tests/harness/scratch_directory.h"
#include "tests/legacy_boot/boot_image_fixtures.h"
#include "tests/uefi_boot/uefi_boot_expectations.h"
#include "tests/uefi_files_boot/files_boot_fixtures.h"

namespace {

class UefiDtbFilesBoot : public ::testing::Test {
 protected:
  ScratchDirectory scratch;
  std::string disk = (scratch.path() / "disk.img").string();

  QemuRun boot_with(const std::vector<FatDiskFile> &trees, const std::string &options) {
    return boot_under_qemu(shell_boot(trees, options, disk));
  }

  // The boot from a disk of its own at `disk_image`, with the trees and the
  // image on it.
  QemuBoot shell_boot(const std::vector<FatDiskFile> &trees, const std::string &options,
                      const std::string &disk_image) {
    std::vector<FatDiskFile> files = trees;
    files.push_back({"velto.efi", boot_image_of_test_kernel()});
    make_fat_disk_image(disk_image, files, startup_script_then_off("fs0:\\velto.efi " + options));
    return aavmf_shell_boot(disk_image);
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

// An item the loader cannot use ends the boot with its own message before
// anything of it is read; the shell goes on with the script's next line. A
// folder, with files in it or empty, is no file.
TEST_F(UefiDtbFilesBoot, AnItemThatIsNoFileReturnsToTheFirmware) {
  struct Case {
    const char *name;
    std::vector<FatDiskFile> disk;
    const char *options;
    const char *message;
  };
  const std::string tree = compile_device_tree(marked_tree_source("files-folder"), "files-folder");
  const Case cases[] = {
      {"missing_file", {}, "dtb=/trees/absent.dtb",
       "EFI stub: ERROR: Failed to open file: trees\\absent.dtb"},
      {"folder_with_files", {{"trees/one.dtb", tree}, {"trees/two.dtb", tree}}, "dtb=trees",
       "EFI stub: ERROR: trees is a folder, not a file"},
      {"empty_folder", {{"boot/empty", ""}}, "dtb=/boot/empty",
       "EFI stub: ERROR: boot\\empty is a folder, not a file"},
  };
  // Side by side, each from a disk of its own.
  std::vector<std::future<QemuRun>> runs;
  for (const Case &c : cases) {
    const QemuBoot boot = shell_boot(c.disk, c.options, scratch_file(std::string(c.name) + ".img"));
    runs.push_back(std::async(std::launch::async, boot_under_qemu, boot));
  }
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case &c = cases[i];
    SCOPED_TRACE(c.name);
    const QemuRun run = runs[i].get();
    expect_refused_from_shell(run, c.message, "EFI stub: ERROR: Failed to load device tree!");
  }
}

// An empty file is opened but adds nothing: with no bytes loaded the boot
// goes on as without the item, with the firmware's tree.
TEST_F(UefiDtbFilesBoot, AnEmptyFileLeavesTheFirmwaresTree) {
  const std::string empty = scratch_file("empty.dtb");
  write_bytes(empty, {});
  QemuRun run = boot_with({{"trees/empty.dtb", empty}}, "dtb=trees/empty.dtb");
  ASSERT_TRUE(run.reported()) << run.describe();
  EXPECT_EQ(run.report->fields.at("checksum"), "ok");
  EXPECT_FALSE(run.report->has("tree_marker"));
  EXPECT_EQ(run.serial.find("EFI stub: ERROR"), std::string::npos) << run.serial;
  EXPECT_NE(run.serial.find("EFI stub: Using DTB from configuration table"), std::string::npos)
      << run.serial;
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
