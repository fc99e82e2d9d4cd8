// CRC-32 as the XZ format uses it (reflected polynomial 0xEDB88320), over
// the table that xz_crc32_init fills.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "xz/xz.h"

// Continues a CRC-32 over size bytes; start a new one with crc 0.
inline uint32_t crc32_update(uint32_t crc, const uint8_t *data, size_t size) {
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) {
    crc = xz_crc32_table[(crc ^ data[i]) & 0xff] ^ (crc >> 8);
  }
  return ~crc;
}

#if defined(__x86_64__) || defined(__i386__)
// Word steps on x86 hosts: entry [k][b] is the byte table's entry for b
// followed by k + 1 zero bytes, so the four bytes of a word are looked up
// side by side instead of one after another. xz_crc32_init fills them.
#define XZ_CRC32_WORD_TABLES 1
extern uint32_t crc32_word_tables[3][256];
#endif

// The CRC of A followed by B, from the CRCs of both and B's length.
uint32_t crc32_join(uint32_t crc_a, uint32_t crc_b, size_t size_b);
