#include "xz/block_output_pass.h"

#include "xz/arm_branch_filter.h"
#include "xz/crc32.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "words are read little-endian");

namespace {

using Word = uint32_t __attribute__((may_alias));
// Lanes over the block's quarters run side by side where the processor can
// overlap their table look-ups; the in-order Arm cores gain nothing from
// them, and one lane there is the smaller code.
#if defined(__arm__)
constexpr size_t kLanes = 1;
#else
constexpr size_t kLanes = 4;
#endif
// Below this many words per lane, one lane does the whole block.
constexpr size_t kLaneMinimumWords = 256;

// The CRC register (inverted) after four more bytes, given as one
// little-endian word: the word is folded in at once, then its four bytes
// are looked up, side by side where the word tables exist.
inline uint32_t crc32_word(uint32_t crc, uint32_t word) {
  crc ^= word;
#ifdef XZ_CRC32_WORD_TABLES
  return crc32_word_tables[2][crc & 0xff] ^ crc32_word_tables[1][(crc >> 8) & 0xff] ^
         crc32_word_tables[0][(crc >> 16) & 0xff] ^ xz_crc32_table[crc >> 24];
#else
  crc = xz_crc32_table[crc & 0xff] ^ (crc >> 8);
  crc = xz_crc32_table[crc & 0xff] ^ (crc >> 8);
  crc = xz_crc32_table[crc & 0xff] ^ (crc >> 8);
  return xz_crc32_table[crc & 0xff] ^ (crc >> 8);
#endif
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

// Word-aligned data. The lanes take equal runs of whole words, the last one
// also the rest up to the end; their CRCs are joined at the end.
template <bool Arm> uint32_t filter_and_crc32_aligned(uint8_t *data, size_t size) {
  auto *words = reinterpret_cast<Word *>(data);
  size_t word_count = size / 4;
  size_t lane = kLanes > 1 && word_count / kLanes >= kLaneMinimumWords ? word_count / kLanes : 0;
  uint32_t crc[kLanes];
  for (size_t k = 0; k < kLanes; ++k) {
    crc[k] = ~0u;
  }
  for (size_t i = 0; i < lane; ++i) {
    // Unrolled, the lanes' registers stay registers.
#pragma GCC unroll 4
    for (size_t k = 0; k < kLanes; ++k) {
      crc[k] = pass_word<Arm>(crc[k], words + k * lane + i, 4 * (k * lane + i));
    }
  }
  uint32_t &last = crc[kLanes - 1];
  for (size_t i = kLanes * lane; i < word_count; ++i) {
    last = pass_word<Arm>(last, words + i, 4 * i);
  }
  // A trailing group of fewer than 4 bytes is never filtered.
  uint32_t result = crc32_update(~last, data + 4 * word_count, size % 4);
  if (lane != 0) {
    uint32_t joined = ~crc[0];
    for (size_t k = 1; k + 1 < kLanes; ++k) {
      joined = crc32_join(joined, ~crc[k], 4 * lane);
    }
    result = crc32_join(joined, result, size - 4 * lane * (kLanes - 1));
  }
  return result;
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
