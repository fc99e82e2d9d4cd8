// The LZMA range decoder. Kept as a local of the decoding loop so that its
// three words stay in registers; every bit reads at most one input byte.
#pragma once

#include <stdint.h>

#define XZ_ALWAYS_INLINE inline __attribute__((always_inline))

namespace lzma {

constexpr uint32_t kTop = 1u << 24;
constexpr unsigned kProbBits = 11;
constexpr uint32_t kProbOne = 1u << kProbBits;
constexpr unsigned kMoveBits = 5;
constexpr uint16_t kProbInit = kProbOne / 2;

struct RangeDecoder {
  uint32_t range;
  uint32_t code;
  const uint8_t *in;

  XZ_ALWAYS_INLINE void normalize() {
    if (range < kTop) {
      range <<= 8;
      code = (code << 8) | *in++;
    }
  }

  // One bit. A branch rather than a select: the probabilities make most
  // bits predictable, and measured on Arm code this is the faster form.
  XZ_ALWAYS_INLINE uint32_t bit(uint16_t &prob) {
    normalize();
    uint32_t p = prob;
    uint32_t bound = (range >> kProbBits) * p;
    if (code < bound) {
      range = bound;
      prob = static_cast<uint16_t>(p + ((kProbOne - p) >> kMoveBits));
      return 0;
    }
    range -= bound;
    code -= bound;
    prob = static_cast<uint16_t>(p - (p >> kMoveBits));
    return 1;
  }

  // A bit tree of Bits levels, most significant bit first.
  template <unsigned Bits> XZ_ALWAYS_INLINE uint32_t tree(uint16_t *probs) {
    uint32_t node = 1;
    for (unsigned i = 0; i < Bits; ++i) {
      node = (node << 1) | bit(probs[node]);
    }
    return node - (1u << Bits);
  }

  // A bit tree read least significant bit first.
  XZ_ALWAYS_INLINE uint32_t reverse_tree(uint16_t *probs, unsigned bits) {
    uint32_t node = 1;
    uint32_t value = 0;
    for (unsigned i = 0; i < bits; ++i) {
      uint32_t b = bit(probs[node]);
      node = (node << 1) | b;
      value |= b << i;
    }
    return value;
  }

  // Bits of even probability, most significant first.
  XZ_ALWAYS_INLINE uint32_t direct(unsigned bits) {
    uint32_t value = 0;
    do {
      normalize();
      range >>= 1;
      code -= range;
      uint32_t borrow = 0u - (code >> 31);
      code += range & borrow;
      value = (value << 1) + (borrow + 1);
    } while (--bits != 0);
    return value;
  }
};

} // namespace lzma
