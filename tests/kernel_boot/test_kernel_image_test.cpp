// The sizing tool's image handling: padding, sealing and what it refuses.
#include "tools/test_kernel_size/test_kernel_image.h"

#include <gtest/gtest.h>
#include <lzma.h>

#include <cstring>
#include <stdexcept>

#include "tests/kernel/image_checksum.h"
#include "tests/kernel/test_kernel_header.h"

namespace {

// Sizes a synthetic kernel with size_test_kernel and inspects the result as raw bytes, header
// words and compressed length. The checksum is recomputed with test_kernel_image_checksum, the
// function from the kernel's own headers, so the tool's seal is compared with that and not with a
// second implementation. The linked size kept in the header ties the cases together: it marks
// where padding starts, which lets an image already padded be resized.
uint32_t word_at(const std::vector<uint8_t> &image, size_t offset) {
  uint32_t w;
  std::memcpy(&w, image.data() + offset, 4);
  return w;
}

// The image length must be a multiple of 4: the word count rounds down while the copy takes every
// byte.
uint32_t checksum_of(const std::vector<uint8_t> &image) {
  std::vector<uint32_t> words(image.size() / 4);
  std::memcpy(words.data(), image.data(), image.size());
  return test_kernel_image_checksum(words.data(), words.size());
}

// A stand-in for the linked kernel: a header and some code bytes.
std::vector<uint8_t> fake_kernel(uint32_t linked_size) {
  // The header words go in after the fill, which would otherwise overwrite them; linked_size must
  // leave room for the header.
  std::vector<uint8_t> k(linked_size);
  for (size_t i = 0; i < k.size(); ++i) k[i] = uint8_t(i * 7 + 3);
  auto put = [&](size_t offset, uint32_t value) { std::memcpy(k.data() + offset, &value, 4); };
  put(TEST_KERNEL_HEADER_MAGIC_OFFSET, TEST_KERNEL_MAGIC);
  put(TEST_KERNEL_HEADER_IMAGE_SIZE_OFFSET, linked_size);
  put(TEST_KERNEL_HEADER_CHECKSUM_OFFSET, 0);
  put(TEST_KERNEL_HEADER_LINKED_SIZE_OFFSET, linked_size);
  return k;
}

size_t xz_size(const std::vector<uint8_t> &data) {
  // Incompressible input grows a little in xz, so the buffer has half as much again plus 64 KiB to
  // spare.
  std::vector<uint8_t> out(data.size() + data.size() / 2 + 65536);
  size_t out_pos = 0;
  lzma_ret r = lzma_easy_buffer_encode(6, LZMA_CHECK_CRC32, nullptr, data.data(), data.size(),
                                       out.data(), &out_pos, out.size());
  EXPECT_EQ(r, LZMA_OK);
  return out_pos;
}

}  // namespace

TEST(TestKernelImage, PaddingKeepsTheLinkedPartAndSealsTheWholeImage) {
  std::vector<uint8_t> kernel = fake_kernel(0x860);
  std::vector<uint8_t> padded = size_test_kernel(kernel, 0x30000);
  ASSERT_EQ(padded.size(), 0x30000u);
  // The comparison starts after the header because sizing rewrites the image size and checksum
  // there.
  EXPECT_TRUE(std::equal(kernel.begin() + TEST_KERNEL_HEADER_SIZE, kernel.end(),
                         padded.begin() + TEST_KERNEL_HEADER_SIZE));
  EXPECT_EQ(word_at(padded, TEST_KERNEL_HEADER_IMAGE_SIZE_OFFSET), 0x30000u);
  EXPECT_EQ(word_at(padded, TEST_KERNEL_HEADER_LINKED_SIZE_OFFSET), 0x860u);
  EXPECT_EQ(word_at(padded, TEST_KERNEL_HEADER_CHECKSUM_OFFSET), checksum_of(padded));
}

TEST(TestKernelImage, PaddingIsDeterministicAndResizingReplacesIt) {
  std::vector<uint8_t> kernel = fake_kernel(0x860);
  std::vector<uint8_t> direct = size_test_kernel(kernel, 0x48000);
  EXPECT_EQ(size_test_kernel(kernel, 0x48000), direct);
  // The detour through 0x90000 must leave no trace: old padding is dropped at the linked size, not
  // taken for kernel code.
  EXPECT_EQ(size_test_kernel(size_test_kernel(kernel, 0x90000), 0x48000), direct);
  EXPECT_EQ(size_test_kernel(direct, 0x860), size_test_kernel(kernel, 0x860));
}

TEST(TestKernelImage, PaddingMixesCompressibleAndIncompressibleData) {
  std::vector<uint8_t> padded = size_test_kernel(fake_kernel(0x860), 4 << 20);
  double ratio = double(xz_size(padded)) / double(padded.size());
  // With about a quarter of the padding incompressible the ratio should lie near 0.25; the bounds
  // leave room for the compressor on both sides.
  EXPECT_GT(ratio, 0.15);
  EXPECT_LT(ratio, 0.5);
}

// Repeated padding is one block over and over: a quarter of it incompressible
// as in the varied padding, at a fraction of the compressed size.
TEST(TestKernelImage, RepeatedPaddingRepeatsOneBlock) {
  constexpr uint32_t LINKED = 0x860, BLOCK = 0x10000, SIZE = 4 << 20;
  std::vector<uint8_t> kernel = fake_kernel(LINKED);
  std::vector<uint8_t> repeated = size_test_kernel(kernel, SIZE, TestKernelPadding::repeated);
  ASSERT_EQ(repeated.size(), SIZE);
  EXPECT_EQ(word_at(repeated, TEST_KERNEL_HEADER_CHECKSUM_OFFSET), checksum_of(repeated));
  const auto padding = repeated.begin() + LINKED;
  // Compares whole blocks only, from 0x10860 up to the one at 0x3e0860; the last 0xf7a0 bytes are
  // shorter than a block and stay out.
  for (uint32_t at = LINKED + BLOCK; at + BLOCK <= SIZE; at += BLOCK)
    ASSERT_TRUE(std::equal(padding, padding + BLOCK, repeated.begin() + at)) << at;
  std::vector<uint8_t> block(padding, padding + BLOCK);
  // A single block must itself hold over 16 KiB of incompressible data, so the small total below
  // can come only from repetition.
  EXPECT_GT(xz_size(block), BLOCK / 4);
  EXPECT_LT(xz_size(repeated) * 20, xz_size(size_test_kernel(kernel, SIZE)));
}

TEST(TestKernelImage, EveryByteOfTheImageCountsInTheChecksum) {
  std::vector<uint8_t> padded = size_test_kernel(fake_kernel(0x860), 0x20000);
  uint32_t good = checksum_of(padded);
  // Besides the image's first and last byte and a size field, these straddle the seam between
  // linked part and padding, 0x85f and 0x860, and hit a byte inside a word at 0x10001.
  for (size_t offset : {size_t(0), size_t(TEST_KERNEL_HEADER_IMAGE_SIZE_OFFSET), size_t(0x85f),
                        size_t(0x860), size_t(0x10001), padded.size() - 1}) {
    for (uint8_t bit : {0x01, 0x80}) {
      std::vector<uint8_t> copy = padded;
      copy[offset] ^= bit;
      EXPECT_NE(checksum_of(copy), good) << "offset " << offset;
    }
  }
}

TEST(TestKernelImage, RefusesWhatTheKernelWouldNotAccept) {
  std::vector<uint8_t> kernel = fake_kernel(0x860);
  // 0x858 is still a multiple of 8, so only the linked size rules it out.
  EXPECT_THROW(size_test_kernel(kernel, 0x858), std::invalid_argument);  // below linked size
  EXPECT_THROW(size_test_kernel(kernel, 0x10004), std::invalid_argument);  // not 8-aligned
  EXPECT_THROW(size_test_kernel(kernel, TEST_KERNEL_MAX_IMAGE_SIZE + 8), std::invalid_argument);

  std::vector<uint8_t> not_a_kernel = kernel;
  not_a_kernel[TEST_KERNEL_HEADER_MAGIC_OFFSET] ^= 1;
  EXPECT_THROW(size_test_kernel(not_a_kernel, 0x1000), std::invalid_argument);
  EXPECT_THROW(size_test_kernel(std::vector<uint8_t>(8), 0x1000), std::invalid_argument);

  // The header still claims 0x860 linked bytes while 0x800 are present; the requested 0x1000 is
  // acceptable in itself, so that mismatch must cause the refusal.
  std::vector<uint8_t> truncated(kernel.begin(), kernel.begin() + 0x800);
  EXPECT_THROW(size_test_kernel(truncated, 0x1000), std::invalid_argument);
}
