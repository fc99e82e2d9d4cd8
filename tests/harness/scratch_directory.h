// A private directory for one QEMU run (outputs, monitor socket, firmware
// variables), removed with everything in it when the object goes.
#pragma once

#include <filesystem>

class ScratchDirectory {
 public:
  ScratchDirectory();  // throws std::runtime_error when none can be made
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory &) = delete;
  ScratchDirectory &operator=(const ScratchDirectory &) = delete;

  const std::filesystem::path &path() const { return path_; }

 private:
  std::filesystem::path path_;
};
