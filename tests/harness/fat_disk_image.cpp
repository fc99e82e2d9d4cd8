/*
 * Builds a FAT image by running mtools on a blank file, and supplies the QEMU settings to boot
 * from it. The host files are measured first, because the image must have its final size before
 * mformat lays out the file system. Directories are then made ahead of the files that go into
 * them.
 */
#include "tests/harness/fat_disk_image.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

#include "tests/harness/host_program.h"

namespace fs = std::filesystem;

namespace {

// Room for the files twice over, and at least 4 MiB: mformat picks FAT12 or
// FAT16 by the size.
constexpr uintmax_t MINIMUM_SIZE = 4u << 20, ROUNDING = 1u << 20;

std::string on_disk(const std::string &path) { return "::/" + path; }

// Makes each directory that ends at a slash, parents first: "EFI/BOOT/a" gives "EFI", then
// "EFI/BOOT". The part after the last slash is taken as a file name and not made. The set is
// shared across one image, so files in the same folder do not make it twice.
void make_directories(const std::string &image, const std::string &disk_path,
                      std::set<std::string> &made) {
  for (size_t slash = disk_path.find('/'); slash != std::string::npos;
       slash = disk_path.find('/', slash + 1)) {
    std::string directory = disk_path.substr(0, slash);
    if (made.insert(directory).second) run_program({"mmd", "-i", image, on_disk(directory)});
  }
}

}  // namespace

void make_fat_disk_image(const std::string &image_path, const std::vector<FatDiskFile> &files,
                         const std::string &startup_script) {
  std::string script_file = image_path + ".startup.nsh";
  std::vector<FatDiskFile> all = files;
  // The script joins the list as an ordinary file, so it counts towards the size and is copied
  // like the rest. The temporary stream closes at the end of its statement, which puts the bytes
  // on disk before they are measured.
  if (!startup_script.empty()) {
    std::ofstream(script_file, std::ios::binary) << startup_script;
    all.push_back({"startup.nsh", script_file});
  }
  uintmax_t content = 0;
  for (const FatDiskFile &f : all) {
    if (f.host_file.empty()) continue;
    std::error_code error;
    uintmax_t size = fs::file_size(f.host_file, error);
    if (error) throw std::runtime_error("cannot read " + f.host_file);
    content += size;
  }
  // Twice the content, taken to the next whole MiB: 3,000,000 bytes give 6,291,456. An exact
  // multiple still gains one MiB, and small content falls back to the 4 MiB minimum.
  uintmax_t size = std::max(MINIMUM_SIZE, (2 * content + ROUNDING) / ROUNDING * ROUNDING);

  fs::remove(image_path);
  // resize_file needs an existing file, so an empty one is made first.
  std::ofstream(image_path, std::ios::binary).close();
  fs::resize_file(image_path, size);
  run_program({"mformat", "-i", image_path, "-v", "VELTO", "::"});
  std::set<std::string> made;
  for (const FatDiskFile &f : all) {
    if (f.host_file.empty()) {
      // The added slash makes the last part count as a directory too, so "empty/inner" yields both
      // "empty" and "empty/inner".
      make_directories(image_path, f.disk_path + "/", made);
      continue;
    }
    make_directories(image_path, f.disk_path, made);
    run_program({"mcopy", "-i", image_path, f.host_file, on_disk(f.disk_path)});
  }
  // Without a script there is nothing to remove, which fs::remove does not treat as an error.
  fs::remove(script_file);
}

std::vector<std::string> fat_disk_qemu_args(const std::string &image_path) {
  return {"-drive", "if=none,id=fatdisk,format=raw,file=" + image_path,
          "-device", "virtio-blk-device,drive=fatdisk"};
}

QemuBoot aavmf_shell_boot(const std::string &image_path) {
  QemuBoot boot = aavmf_boot();
  boot.extra_args = fat_disk_qemu_args(image_path);
  boot.extra_args.insert(boot.extra_args.end(), {"-boot", "menu=on,splash-time=0"});
  // Any key but ESC runs the script at once.
  boot.serial_input = {{"to skip", "x"}};
  return boot;
}

std::string startup_script_then_off(const std::string &command) {
  return command + "\r\n" + SHELL_SWITCH_OFF + "\r\n";
}
