// The Arm branch filter (BCJ ARM), decoding direction: the encoder turned
// the relative offsets of BL instructions into absolute targets so that
// repeated calls compress better; this turns them back.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The little-endian instruction word at block position `position` (a
// multiple of 4) as the filter leaves it: a BL with the condition "always"
// gets its offset back (in words, relative to the program counter, which
// reads 8 bytes ahead); every other word stays.
inline uint32_t arm_branch_decode_word(uint32_t word, size_t position) {
  if ((word >> 24) != 0xeb) {
    return word;
  }
  uint32_t offset = word - (static_cast<uint32_t>(position) >> 2) - 2;
  return (word & 0xff000000u) | (offset & 0x00ffffffu);
}

// Filters a whole block's output in place; position 0 is the block's first
// byte. A trailing group of fewer than 4 bytes stays as it is.
void arm_branch_decode(uint8_t *data, size_t size);
