#include "xz/block_output_pass.h"

#include "xz/arm_branch_filter.h"
#include "xz/crc32.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "words are read little-endian");

namespace {

using Word = uint32_t __attribute__((may_alias));
// Below this many words per lane, one lane does the whole block.
constexpr size_t kLaneMinimumWords = 256;

// The CRC register (inverted) after four more bytes, given as one
// little-endian word: the word is folded in at once, then one table step
// per byte.
inline uint32_t crc32_word(uint32_t crc, uint32_t word) {
  crc ^= word;
  crc = xz_crc32_table[crc & 0xff] ^ (crc >> 8);
  crc = xz_crc32_table[crc & 0xff] ^ (crc >> 8);
  crc = xz_crc32_table[crc & 0xff] ^ (crc >> 8);
  return xz_crc32_table[crc & 0xff] ^ (crc >> 8);
}

// One word at block position `position`: filtered in place (stored only
// when it changes), then added to the CRC register.
template <bool Arm> inline uint32_t pass_word(uint32_t crc, Word *at, size_t position) {
  uint32_t word = *at;
  if (Arm) {
    uint32_t filtered = arm_branch_decode_word(word, position);
    if (filtered != word) {
      *at = word = filtered;
    }
  }
  return crc32_word(crc, word);
}

// Word-aligned data. Four lanes over the first four quarters (whole words)
// run side by side, the last one on to the end; their CRCs are then joined.
template <bool Arm> uint32_t filter_and_crc32_aligned(uint8_t *data, size_t size) {
  size_t words = size / 4;
  size_t lane = words / 4 >= kLaneMinimumWords ? words / 4 : 0;
  auto *a = reinterpret_cast<Word *>(data);
  Word *b = a + lane, *c = b + lane, *d = c + lane;
  uint32_t ca = ~0u, cb = ~0u, cc = ~0u, cd = ~0u;
  for (size_t i = 0; i < lane; ++i) {
    ca = pass_word<Arm>(ca, a + i, 4 * i);
    cb = pass_word<Arm>(cb, b + i, 4 * (lane + i));
    cc = pass_word<Arm>(cc, c + i, 4 * (2 * lane + i));
    cd = pass_word<Arm>(cd, d + i, 4 * (3 * lane + i));
  }
  for (size_t i = 4 * lane; i < words; ++i) {
    cd = pass_word<Arm>(cd, a + i, 4 * i);
  }
  // A trailing group of fewer than 4 bytes is never filtered.
  uint32_t crc_d = crc32_update(~cd, data + 4 * words, size % 4);
  if (lane == 0) {
    return crc_d;
  }
  size_t lane_bytes = 4 * lane;
  uint32_t crc = crc32_join(~ca, ~cb, lane_bytes);
  crc = crc32_join(crc, ~cc, lane_bytes);
  return crc32_join(crc, crc_d, size - 3 * lane_bytes);
}

} // namespace

uint32_t filter_and_crc32(uint8_t *data, size_t size, bool arm_filter) {
  if (reinterpret_cast<uintptr_t>(data) % sizeof(Word) != 0) {
    // Words cannot be read in place here (ARMv4 has no unaligned loads):
    // byte by byte, in two passes. Only a block after the first can begin
    // at such an address.
    if (arm_filter) {
      arm_branch_decode(data, size);
    }
    return crc32_update(0, data, size);
  }
  return arm_filter ? filter_and_crc32_aligned<true>(data, size)
                    : filter_and_crc32_aligned<false>(data, size);
}
