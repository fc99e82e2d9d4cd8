// The LZMA range decoder. Kept as a local of the decoding loop so that its
// three words stay in registers; every bit reads at most one input byte.
#pragma once

#include <stdint.h>

#define XZ_ALWAYS_INLINE inline __attribute__((always_inline))

// normalize() for the Arm assembly below, on its operands range, code, in
// and the scratch register byte. Normalisation is needed for few bits: a
// branch around it.
#define XZ_ARM_NORMALIZE \
  "cmp    %[range], #0x1000000\n\t" \
  "bcs    1f\n\t" \
  "ldrb   %[byte], [%[in]], #1\n\t" \
  "mov    %[range], %[range], lsl #8\n\t" \
  "orr    %[code], %[byte], %[code], lsl #8\n" \
  "1:\n\t"

// One tree level for the Arm assembly below: node becomes node * 2 + the bit
// of the probability at address prob, with the carry flag left holding the
// bit. Operands: range, code, in, node, prob; p, bound and byte are scratch.
#define XZ_ARM_TREE_STEP \
  XZ_ARM_NORMALIZE \
  "ldrh   %[p], [%[prob]]\n\t" \
  "mov    %[bound], %[range], lsr #11\n\t" \
  "mul    %[bound], %[p], %[bound]\n\t" \
  /* Carry set: code >= bound, the bit is 1. Nothing below changes */ \
  /* the flags before the carry is added into node. */ \
  "cmp    %[code], %[bound]\n\t" \
  "bcs    2f\n\t" \
  "mov    %[range], %[bound]\n\t" \
  "rsb    %[byte], %[p], #2048\n\t" \
  "add    %[p], %[p], %[byte], lsr #5\n\t" \
  "b      3f\n" \
  "2:\n\t" \
  "sub    %[range], %[range], %[bound]\n\t" \
  "sub    %[code], %[code], %[bound]\n\t" \
  "sub    %[p], %[p], %[p], lsr #5\n" \
  "3:\n\t" \
  "strh   %[p], [%[prob]]\n\t" \
  "adc    %[node], %[node], %[node]"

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

  // One level of a bit tree: node becomes node * 2 + the bit of prob.
  // Most bits the decoder reads are tree levels; on Arm the step is written
  // out by hand, which takes fewer instructions than what the compiler
  // makes of bit(), and the carry of the comparison is the bit itself.
  XZ_ALWAYS_INLINE void tree_step(uint16_t &prob, uint32_t &node) {
#if defined(__arm__) && !defined(__thumb__)
    uint32_t p, bound, byte;
    asm(XZ_ARM_TREE_STEP
        : [range] "+r"(range), [code] "+r"(code), [in] "+r"(in), [node] "+r"(node),
          [p] "=&r"(p), [bound] "=&r"(bound), [byte] "=&r"(byte), "+m"(prob)
        : [prob] "r"(&prob)
        : "cc");
    static_assert(kTop == 0x1000000 && kProbBits == 11 && kMoveBits == 5,
                  "the constants written into the step");
#elif defined(__x86_64__) || defined(__i386__)
    // Tree bits (literals above all) are hard to predict, and on these
    // out-of-order cores a mispredicted branch costs more than working out
    // both outcomes and selecting one with a mask.
    normalize();
    uint32_t p = prob;
    uint32_t bound = (range >> kProbBits) * p;
    uint32_t is_one = code >= bound;
    uint32_t mask = 0u - is_one;
    range = bound ^ (((range - bound) ^ bound) & mask);
    code -= bound & mask;
    uint32_t up = p + ((kProbOne - p) >> kMoveBits);
    uint32_t down = p - (p >> kMoveBits);
    prob = static_cast<uint16_t>(up ^ ((up ^ down) & mask));
    node = (node << 1) | is_one;
#else
    node = (node << 1) | bit(prob);
#endif
  }

  // A level of a literal's tree after a match, which also narrows offset:
  // it keeps match_bit where the decoded bit equals the predicted one and
  // clears it otherwise.
  XZ_ALWAYS_INLINE void matched_step(uint16_t &prob, uint32_t &node, uint32_t &offset,
                                     uint32_t match_bit) {
#if defined(__arm__) && !defined(__thumb__)
    uint32_t p, bound, byte;
    asm(XZ_ARM_TREE_STEP "\n\t"
        "andcs  %[offset], %[offset], %[match_bit]\n\t"
        "biccc  %[offset], %[offset], %[match_bit]"
        : [range] "+r"(range), [code] "+r"(code), [in] "+r"(in), [node] "+r"(node),
          [offset] "+r"(offset), [p] "=&r"(p), [bound] "=&r"(bound), [byte] "=&r"(byte),
          "+m"(prob)
        : [prob] "r"(&prob), [match_bit] "r"(match_bit)
        : "cc");
#else
    tree_step(prob, node);
    offset &= match_bit ^ ((node & 1) - 1);
#endif
  }

  // A bit tree of Bits levels, most significant bit first.
  template <unsigned Bits> XZ_ALWAYS_INLINE uint32_t tree(uint16_t *probs) {
    uint32_t node = 1;
#pragma GCC unroll 4
    for (unsigned i = 0; i < Bits; ++i) {
      tree_step(probs[node], node);
    }
    return node - (1u << Bits);
  }

  // A bit tree read least significant bit first.
  XZ_ALWAYS_INLINE uint32_t reverse_tree(uint16_t *probs, unsigned bits) {
    uint32_t node = 1;
    uint32_t value = 0;
    for (unsigned i = 0; i < bits; ++i) {
      tree_step(probs[node], node);
      value |= (node & 1) << i;
    }
    return value;
  }

  // Bits of even probability, most significant first.
  XZ_ALWAYS_INLINE uint32_t direct(unsigned bits) {
    uint32_t value = 0;
    do {
#if defined(__arm__) && !defined(__thumb__)
      uint32_t byte;
      // In: range, code, in, value. Out: the same, updated; byte is
      // scratch. The bit is code >= range / 2, the carry of the comparison.
      asm(XZ_ARM_NORMALIZE
          "mov    %[range], %[range], lsr #1\n\t"
          "cmp    %[code], %[range]\n\t"
          "subcs  %[code], %[code], %[range]\n\t"
          "adc    %[value], %[value], %[value]"
          : [range] "+r"(range), [code] "+r"(code), [in] "+r"(in), [value] "+r"(value),
            [byte] "=&r"(byte)
          :
          : "cc");
#else
      normalize();
      range >>= 1;
      code -= range;
      uint32_t borrow = 0u - (code >> 31);
      code += range & borrow;
      value = (value << 1) + (borrow + 1);
#endif
    } while (--bits != 0);
    return value;
  }
};

} // namespace lzma
