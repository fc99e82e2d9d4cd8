// Host-side handling of the test kernel's image: sizing it with padding and
// storing the image size and checksum that the kernel checks at entry.
#pragma once

#include <cstdint>
#include <vector>

// The padding behind the linked part, in blocks of 64 KiB that each begin
// with a quarter of bytes no compressor shrinks.
enum class TestKernelPadding {
  varied,    // every block different, its rest words that compress well:
             // the decoder works through all of it
  repeated,  // one block over and over, its rest zero: tens of MiB compress
             // and decode in a second or two, for boots about size, not decoding
};

// Returns the test kernel `kernel` (a sealed or unsealed build, padded or
// not) resized to `size` bytes: its linked part followed by deterministic
// padding, with the header's image size and checksum set. Throws
// std::invalid_argument when `kernel` is not a test kernel or `size` is
// below the linked size, not a multiple of 8 or beyond what the kernel
// accepts.
std::vector<uint8_t> size_test_kernel(const std::vector<uint8_t> &kernel, uint32_t size,
                                      TestKernelPadding padding = TestKernelPadding::varied);

// The linked size stored in a test kernel's header (throws as above).
uint32_t test_kernel_linked_size(const std::vector<uint8_t> &kernel);

// Recomputes and stores the checksum of an image whose header image size
// already equals its length.
void seal_test_kernel(std::vector<uint8_t> &image);
