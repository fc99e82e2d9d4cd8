// The records of the index, as the decoder tallies them for the blocks it
// decoded: a CRC-32 over their variable-length encodings. The encoding is
// minimal and so unique, which makes equal tallies mean equal records.
#pragma once

#include <stdint.h>

#include "xz/crc32.h"

inline uint32_t tally_vli(uint32_t crc, uint64_t value) {
  uint8_t bytes[9];
  unsigned n = 0;
  while (value >= 0x80) {
    bytes[n++] = static_cast<uint8_t>(value) | 0x80;
    value >>= 7;
  }
  bytes[n++] = static_cast<uint8_t>(value);
  return crc32_update(crc, bytes, n);
}

inline uint32_t tally_record(uint32_t crc, uint64_t unpadded_size, uint64_t uncompressed_size) {
  return tally_vli(tally_vli(crc, unpadded_size), uncompressed_size);
}
