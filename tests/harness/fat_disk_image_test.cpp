// The FAT disk fixture read back with mtools: every file at its path with
// its bytes, directories shared between files, empty folders and files, the
// startup script at the root, and an image made again over an old one.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/harness/fat_disk_image.h"
#include "tests/harness/host_program.h"
#include "tests/harness/scratch_directory.h"

namespace {

std::string write_file(const ScratchDirectory &dir, const std::string &name,
                       const std::string &bytes) {
  std::string path = (dir.path() / name).string();
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

std::string read_back(const std::string &image, const std::string &disk_path) {
  return run_program({"mtype", "-i", image, "::/" + disk_path});
}

}  // namespace

TEST(FatDiskImage, HoldsEachFileAtItsPathAndTheStartupScript) {
  ScratchDirectory dir;
  std::string large(300000, '\0');
  for (size_t i = 0; i < large.size(); ++i) large[i] = char(i * 7 + i / 251);
  std::string image = (dir.path() / "disk.img").string();
  make_fat_disk_image(image,
                      {{"EFI/BOOT/BOOTARM.EFI", write_file(dir, "a", large)},
                       {"EFI/BOOT/second.dtb", write_file(dir, "b", "tree")},
                       {"top.txt", write_file(dir, "c", "top")}},
                      "fs0:\\EFI\\BOOT\\BOOTARM.EFI quiet\r\n");
  EXPECT_EQ(read_back(image, "EFI/BOOT/BOOTARM.EFI"), large);
  EXPECT_EQ(read_back(image, "EFI/BOOT/second.dtb"), "tree");
  EXPECT_EQ(read_back(image, "top.txt"), "top");
  EXPECT_EQ(read_back(image, "startup.nsh"), "fs0:\\EFI\\BOOT\\BOOTARM.EFI quiet\r\n");

  make_fat_disk_image(image, {{"empty/inner", ""}, {"zero", write_file(dir, "z", "")}});
  EXPECT_EQ(run_program({"mdir", "-b", "-i", image, "::/empty/inner"}), "");
  EXPECT_EQ(read_back(image, "zero"), "");

  make_fat_disk_image(image, {{"only.txt", write_file(dir, "d", "again")}});
  EXPECT_EQ(read_back(image, "only.txt"), "again");
  EXPECT_THROW(read_back(image, "top.txt"), std::runtime_error) << "an old file stays";
}
