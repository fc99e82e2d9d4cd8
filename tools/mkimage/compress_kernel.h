#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The largest kernel: its size is stored as a 32-bit word.
constexpr uint64_t KERNEL_SIZE_LIMIT = UINT32_MAX;

// The payload: the kernel as one XZ stream (Arm branch filter, then LZMA2 at
// the strongest preset with a dictionary no larger than the kernel needs,
// CRC32 check), followed by the kernel's size as an unaligned 32-bit
// little-endian word.
std::vector<uint8_t> make_payload(const std::vector<uint8_t> &kernel);

// The LZMA2 dictionary size used for a kernel of `size` bytes.
uint32_t dictionary_size_for(size_t size);
