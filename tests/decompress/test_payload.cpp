/*
 * Fills a static region with a stream at its start and a size word at its end, frames it with
 * assembler symbols, and generates repeatable sample data.
 */
#include "tests/decompress/test_payload.h"

#include <cstring>
#include <stdexcept>

extern "C" {
alignas(8) uint8_t test_payload_region[kPayloadCapacity];
}

// The target's link defines these two symbols; here they frame the region.
asm(".globl payload_start\n\t.set payload_start, test_payload_region\n\t"
    ".globl payload_end\n\t.set payload_end, test_payload_region + 1048576");
static_assert(kPayloadCapacity == 1048576, "the region's end above must follow its size");

void place_payload(const Bytes &stream, uint32_t size_word) {
  // The size word takes the last 4 bytes, so the longest stream that fits has 1048572 bytes.
  if (stream.size() > kPayloadCapacity - 4) throw std::length_error("stream larger than the test's payload region");
  // Overwrites what an earlier, longer stream left in the region.
  std::memset(test_payload_region, 0x5a, kPayloadCapacity);
  std::memcpy(test_payload_region, stream.data(), stream.size());
  uint8_t *word = test_payload_region + kPayloadCapacity - 4;
  // Little-endian: 0x11223344 is stored as 44 33 22 11.
  for (int i = 0; i < 4; ++i) word[i] = uint8_t(size_word >> (8 * i));
}

Bytes sample_kernel(size_t size) {
  Bytes out(size);
  uint32_t state = 0x12345678;
  // Only whole words are filled: with size 10, bytes 8 and 9 stay zero.
  for (size_t i = 0; i + 4 <= size; i += 4) {
    state = state * 1103515245 + 12345;
    // Mostly branch-and-link words with nearby targets, some data.
    uint32_t word = (state >> 28) < 5 ? 0xeb000000 | ((state >> 8) & 0xfff) : (state >> 16) & 0x0f0f;
    for (int b = 0; b < 4; ++b) out[i + b] = uint8_t(word >> (8 * b));
  }
  return out;
}
