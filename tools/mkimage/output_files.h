#pragma once

#include <filesystem>
#include <string>

// The files that building IMAGE writes: the image, the linked ELF beside it
// (IMAGE.elf) and the work folder IMAGE.work with the payload's files.
struct OutputFiles {
  explicit OutputFiles(const std::filesystem::path &image);

  std::filesystem::path image, elf, work, payload, payload_object;
};

// Throws std::runtime_error, before anything is written, when building
// would harm the user's files or write where no folder is: when a file that
// the build writes is the kernel itself (the same file through any path,
// symbolic or hard link), or when the image's folder does not exist.
void check_output_files(const OutputFiles &files, const std::filesystem::path &kernel);

// Makes the work folder in the image's existing folder; throws
// std::runtime_error when it cannot.
void make_work_folder(const OutputFiles &files);

// How far a build has come in writing its files, in the order it writes them.
enum class BuildProgress { nothing_written, work_folder, elf, image };

// Removes what a failed build has written, as far as it had come: the work
// folder, the ELF, the image. Files that it never began to write stay.
void remove_failed_build(const OutputFiles &files, BuildProgress progress);
