#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Reads the kernel, which must be a regular file of at most
// KERNEL_SIZE_LIMIT bytes. A larger file is refused by its size before any
// of it is read, and no more than one byte past the limit is ever read (a
// file may grow while it is read). Throws std::runtime_error naming the path
// and the reason.
std::vector<uint8_t> read_kernel(const std::string &path);
