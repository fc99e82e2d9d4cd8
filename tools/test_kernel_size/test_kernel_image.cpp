#include "tools/test_kernel_size/test_kernel_image.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "tests/kernel/image_checksum.h"
#include "tests/kernel/test_kernel_header.h"

namespace {

uint32_t get_word(const std::vector<uint8_t> &bytes, size_t offset) {
  return uint32_t(bytes[offset]) | uint32_t(bytes[offset + 1]) << 8 |
         uint32_t(bytes[offset + 2]) << 16 | uint32_t(bytes[offset + 3]) << 24;
}

void put_word(std::vector<uint8_t> &bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = uint8_t(value >> (8 * i));
}

// Padding in blocks of 64 KiB: a quarter pseudo-random bytes that no
// compressor shrinks, the rest slowly changing words that compress well, so
// that a padded kernel exercises the decoder's literal and match paths
// alike. Every byte depends only on its distance from the linked end.
//
// Repeated padding is one block over and over, its rest zero: the encoder
// then finds the whole previous block as a match at every step. Its random
// words never look like an Arm BL instruction (top byte 0xeb), which the
// payload's branch filter would rewrite by position and so make each copy
// differ.
constexpr uint32_t PADDING_BLOCK = 0x10000;
constexpr uint32_t PADDING_RANDOM_PART = PADDING_BLOCK / 4;
constexpr uint32_t ARM_BL_TOP_BYTE = 0xeb;

void append_padding(std::vector<uint8_t> &image, uint32_t length, TestKernelPadding padding) {
  const bool repeated = padding == TestKernelPadding::repeated;
  const size_t start = image.size();
  image.resize(start + length);
  uint32_t random_state = 0;
  for (uint32_t i = 0; i < length; i += 4) {
    uint32_t block = repeated ? 0 : i / PADDING_BLOCK;
    uint32_t within = i % PADDING_BLOCK;
    uint32_t word;
    if (within < PADDING_RANDOM_PART) {
      if (within == 0) random_state = 0x9e3779b9u ^ (block * 0x85ebca6bu) ^ 1u;
      random_state ^= random_state << 13;
      random_state ^= random_state >> 17;
      random_state ^= random_state << 5;
      word = random_state;
      if (repeated && word >> 24 == ARM_BL_TOP_BYTE) word ^= 1u << 24;
    } else {
      word = repeated ? 0 : 0x50414400u ^ (block << 12) ^ (within >> 8);
    }
    put_word(image, start + i, word);
  }
}

}  // namespace

uint32_t test_kernel_linked_size(const std::vector<uint8_t> &kernel) {
  if (kernel.size() < TEST_KERNEL_HEADER_SIZE ||
      get_word(kernel, TEST_KERNEL_HEADER_MAGIC_OFFSET) != TEST_KERNEL_MAGIC)
    throw std::invalid_argument("not a test kernel (no VTK1 header)");
  uint32_t linked = get_word(kernel, TEST_KERNEL_HEADER_LINKED_SIZE_OFFSET);
  if (linked < TEST_KERNEL_HEADER_SIZE || linked > kernel.size() ||
      linked % TEST_KERNEL_SIZE_ALIGN != 0)
    throw std::invalid_argument("test kernel header has a broken linked size " +
                                std::to_string(linked));
  return linked;
}

void seal_test_kernel(std::vector<uint8_t> &image) {
  std::vector<uint32_t> words(image.size() / 4);
  std::memcpy(words.data(), image.data(), words.size() * 4);
  put_word(image, TEST_KERNEL_HEADER_CHECKSUM_OFFSET,
           test_kernel_image_checksum(words.data(), words.size()));
}

std::vector<uint8_t> size_test_kernel(const std::vector<uint8_t> &kernel, uint32_t size,
                                      TestKernelPadding padding) {
  uint32_t linked = test_kernel_linked_size(kernel);
  if (size < linked)
    throw std::invalid_argument("size " + std::to_string(size) + " is below the kernel's own " +
                                std::to_string(linked) + " bytes");
  if (size % TEST_KERNEL_SIZE_ALIGN != 0)
    throw std::invalid_argument("size " + std::to_string(size) + " is not a multiple of " +
                                std::to_string(TEST_KERNEL_SIZE_ALIGN));
  if (size > TEST_KERNEL_MAX_IMAGE_SIZE)
    throw std::invalid_argument("size " + std::to_string(size) + " is beyond the kernel's limit " +
                                std::to_string(TEST_KERNEL_MAX_IMAGE_SIZE));
  std::vector<uint8_t> image(kernel.begin(), kernel.begin() + linked);
  append_padding(image, size - linked, padding);
  put_word(image, TEST_KERNEL_HEADER_IMAGE_SIZE_OFFSET, size);
  seal_test_kernel(image);
  return image;
}
