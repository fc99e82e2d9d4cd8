// The checksum that the sizing tool stores in the test kernel's header and
// that the kernel recomputes over its own image at entry. Each step is a
// bijection of the running value for a fixed word and of the word for a
// fixed running value, so a change in any single word always shows, and the
// multiply and rotate make the result depend on where a word stands.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "tests/kernel/test_kernel_header.h"

// `words` is the image as little-endian words; the checksum word itself
// counts as zero.
inline uint32_t test_kernel_image_checksum(const uint32_t *words, size_t count) {
  const size_t checksum_index = TEST_KERNEL_HEADER_CHECKSUM_OFFSET / 4;
  uint32_t sum = 0x811c9dc5;
  for (size_t i = 0; i < count; ++i) {
    uint32_t word = i == checksum_index ? 0 : words[i];
    sum = (sum ^ word) * 0x01000193;
    sum = (sum << 13) | (sum >> 19);
  }
  return sum;
}
