// Reads of UEFI data, which is little-endian, byte by byte so that no field
// needs to be aligned.
#pragma once

#include <stdint.h>

inline uint32_t read_le32(const uint8_t *bytes) {
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
         uint32_t{bytes[3]} << 24;
}

inline uint64_t read_le64(const uint8_t *bytes) {
  return uint64_t{read_le32(bytes)} | uint64_t{read_le32(bytes + 4)} << 32;
}
