#pragma once

#include <filesystem>

// The files that building IMAGE gives: the image and the linked ELF beside
// it (IMAGE.elf).
struct OutputFiles {
  explicit OutputFiles(const std::filesystem::path &image);

  std::filesystem::path image, elf;
};

// Throws std::runtime_error, before anything is written, when building
// would harm the user's files or write where no folder is: when an output is
// the kernel itself (the same file through any path, symbolic or hard link)
// or a folder, or when the image's folder does not exist.
void check_output_files(const OutputFiles &files, const std::filesystem::path &kernel);

// Renames the finished ELF and image from the work folder into place, the
// image last, with the stop signals held. When the image cannot be placed,
// the ELF just placed is taken away again (if it is still this build's) and
// std::runtime_error is thrown.
void place_output_files(const OutputFiles &files);
