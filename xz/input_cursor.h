// Bounded reading of the stream's header structures. Every read checks
// what is left, so nothing before or after [data, data + size) is touched.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct InputCursor {
  const uint8_t *data;
  size_t pos;
  size_t size;

  size_t left() const { return size - pos; }
  const uint8_t *here() const { return data + pos; }

  // A variable-length integer: 7 bits a byte, least significant first, at
  // most 9 bytes (63 bits), without superfluous zero bytes at the end.
  // False when it is malformed or runs past the end.
  bool read_vli(uint64_t &value) {
    value = 0;
    for (unsigned i = 0; i < 9; ++i) {
      if (pos == size) {
        return false;
      }
      uint8_t byte = data[pos++];
      value |= uint64_t{byte & 0x7fu} << (7 * i);
      if ((byte & 0x80) == 0) {
        return byte != 0 || i == 0;
      }
    }
    return false;
  }
};

inline uint32_t load_le32(const uint8_t *p) {
  return p[0] | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}
