#include "tests/harness/scratch_directory.h"

#include <stdlib.h>

#include <stdexcept>
#include <string>
#include <system_error>

ScratchDirectory::ScratchDirectory() {
  // Short, under /tmp: a monitor socket's path must fit in sun_path.
  std::string pattern = "/tmp/velto-qemu-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch directory");
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}
