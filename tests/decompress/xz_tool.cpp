/*
 * Compresses bytes by running the xz command: the input goes through a temporary file, the output
 * comes back over a pipe, and an empty result ends in an exception.
 */
#include "tests/decompress/xz_tool.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

const char kPayloadOptions[] = "--check=crc32 --arm --lzma2=preset=6";

std::vector<uint8_t> xz_compress(const std::vector<uint8_t> &data, const std::string &options) {
  char path[] = "/tmp/velto-xz-input-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  const bool written = write(fd, data.data(), data.size()) == static_cast<ssize_t>(data.size());
  close(fd);
  std::vector<uint8_t> out;
  if (written) {
    // The options go in unquoted, so that the shell splits them into separate arguments.
    const std::string command = "xz --format=xz --stdout " + options + " < " + path;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe != nullptr) {
      uint8_t chunk[65536];
      size_t n;
      while ((n = fread(chunk, 1, sizeof chunk, pipe)) > 0) out.insert(out.end(), chunk, chunk + n);
      // A failed xz may have written part of a stream; dropping it lets the check for an empty
      // result catch this case too.
      if (pclose(pipe) != 0) out.clear();
    }
  }
  unlink(path);
  if (out.empty()) throw std::runtime_error("xz " + options + " failed");
  return out;
}
