#include "tools/mkimage/output_files.h"

#include <sys/stat.h>

#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Both paths name existing files and those are one file: the same device and
// inode after every symbolic link is followed.
bool same_file(const fs::path &a, const fs::path &b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

OutputFiles::OutputFiles(const fs::path &image_path)
    : image(image_path),
      elf(image_path.string() + ".elf"),
      work(image_path.string() + ".work"),
      payload(work / "payload.bin"),
      payload_object(work / "payload.o") {}

void check_output_files(const OutputFiles &files, const fs::path &kernel) {
  for (const fs::path *written : {&files.image, &files.elf, &files.payload, &files.payload_object})
    if (same_file(*written, kernel))
      throw std::runtime_error("the output " + written->string() + " is the kernel " +
                               kernel.string() + " itself; give another --output");
  // As cp does, the build writes into an existing folder and makes none.
  fs::path folder = files.image.parent_path();
  if (folder.empty()) folder = ".";
  std::error_code error;
  if (!fs::is_directory(folder, error))
    throw std::runtime_error("cannot create " + files.image.string() + ": no folder " +
                             folder.string());
}

void make_work_folder(const OutputFiles &files) {
  std::error_code error;
  fs::create_directory(files.work, error);
  if (error)
    throw std::runtime_error("cannot make the work folder " + files.work.string() + ": " +
                             error.message());
}

void remove_failed_build(const OutputFiles &files, BuildProgress progress) {
  std::error_code ignored;
  if (progress >= BuildProgress::work_folder) fs::remove_all(files.work, ignored);
  if (progress >= BuildProgress::elf) fs::remove(files.elf, ignored);
  if (progress >= BuildProgress::image) fs::remove(files.image, ignored);
}
