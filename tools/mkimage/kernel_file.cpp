#include "tools/mkimage/kernel_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "tools/mkimage/compress_kernel.h"

namespace {

// What a file is, for the message that refuses anything but a regular file.
const char *file_kind(mode_t mode) {
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a file";
}

class OpenFile {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  ~OpenFile() { close(fd_); }
  OpenFile(const OpenFile &) = delete;
  OpenFile &operator=(const OpenFile &) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::vector<uint8_t> read_kernel(const std::string &path) {
  const std::string refusal = "cannot read the kernel " + path + ": ";
  // Without O_NONBLOCK, opening a FIFO would wait for a writer.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error(refusal + std::strerror(errno));
  OpenFile file(fd);
  struct stat st;
  if (fstat(fd, &st) != 0) throw std::runtime_error(refusal + std::strerror(errno));
  if (S_ISDIR(st.st_mode)) throw std::runtime_error(refusal + std::strerror(EISDIR));
  if (!S_ISREG(st.st_mode))
    throw std::runtime_error(refusal + "not a regular file but " + file_kind(st.st_mode));
  const std::string too_large = refusal + "larger than the " + std::to_string(KERNEL_SIZE_LIMIT) +
                                " bytes that the image's size word can hold";
  if (uint64_t(st.st_size) > KERNEL_SIZE_LIMIT)
    throw std::runtime_error(too_large + " (" + std::to_string(st.st_size) + " bytes)");

  // One byte more than the size stated shows at once that the file did not
  // grow; when it did, the buffer grows up to one byte past the limit.
  std::vector<uint8_t> bytes(size_t(st.st_size) + 1);
  size_t filled = 0;
  for (;;) {
    if (filled == bytes.size()) {
      if (filled > KERNEL_SIZE_LIMIT) throw std::runtime_error(too_large);
      bytes.resize(std::min<uint64_t>(KERNEL_SIZE_LIMIT + 1, filled + filled / 2 + 4096));
    }
    ssize_t n = read(fd, bytes.data() + filled, bytes.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::runtime_error(refusal + std::strerror(errno));
    if (n == 0) break;
    filled += size_t(n);
  }
  bytes.resize(filled);
  return bytes;
}
