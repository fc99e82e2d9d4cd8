#include "tools/mkimage/output_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "tools/mkimage/stop_signals.h"
#include "tools/mkimage/work_folder.h"

namespace fs = std::filesystem;

namespace {

// Both paths name existing files and those are one file: the same device and
// inode after every symbolic link is followed.
bool same_file(const fs::path &a, const fs::path &b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

bool is_folder(const fs::path &path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void rename_into_place(const fs::path &from, const fs::path &to) {
  if (rename(from.c_str(), to.c_str()) != 0)
    throw std::runtime_error("cannot write " + to.string() + ": " + strerror(errno));
}

}  // namespace

OutputFiles::OutputFiles(const fs::path &image_path)
    : image(image_path), elf(image_path.string() + ".elf") {}

void check_output_files(const OutputFiles &files, const fs::path &kernel) {
  for (const fs::path *written : {&files.image, &files.elf}) {
    if (same_file(*written, kernel))
      throw std::runtime_error("the output " + written->string() + " is the kernel " +
                               kernel.string() + " itself; give another --output");
    if (is_folder(*written))
      throw std::runtime_error("the output " + written->string() +
                               " is a folder; give the image's file name as --output");
  }
  // As cp does, the build writes into an existing folder and makes none.
  fs::path folder = files.image.parent_path();
  if (folder.empty()) folder = ".";
  if (!is_folder(folder))
    throw std::runtime_error("cannot create " + files.image.string() + ": no folder " +
                             folder.string());
}

void place_output_files(const OutputFiles &files) {
  StopSignalsHeld held;
  struct stat elf;
  if (stat(work_file(WorkFile::elf).c_str(), &elf) != 0)
    throw std::runtime_error("the linked ELF is missing: " + std::string(strerror(errno)));
  rename_into_place(work_file(WorkFile::elf), files.elf);
  try {
    rename_into_place(work_file(WorkFile::image), files.image);
  } catch (const std::exception &) {
    // Another build may have placed its own ELF since; that one stays.
    struct stat placed;
    if (lstat(files.elf.c_str(), &placed) == 0 && placed.st_dev == elf.st_dev &&
        placed.st_ino == elf.st_ino)
      unlink(files.elf.c_str());
    throw;
  }
}
