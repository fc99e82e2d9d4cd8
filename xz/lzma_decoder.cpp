#include "xz/lzma_decoder.h"

#include <string.h>

#include "xz/range_decoder.h"

namespace lzma {
namespace {

constexpr unsigned kLiteralStates = 7;
constexpr unsigned kMatchLenMin = 2;

// What the decoding loop changes, held in registers while it runs.
struct Cursor {
  RangeDecoder rc;
  size_t pos;
  uint32_t state;
  uint32_t rep0, rep1, rep2, rep3;
};

XZ_ALWAYS_INLINE uint32_t decode_length(RangeDecoder &rc, uint16_t *coder, uint32_t pos_state) {
  if (!rc.bit(coder[0])) {
    return rc.tree<3>(coder + 2 + pos_state * 8);
  }
  if (!rc.bit(coder[1])) {
    return 8 + rc.tree<3>(coder + 2 + kPosStatesMax * 8 + pos_state * 8);
  }
  return 16 + rc.tree<8>(coder + 2 + 2 * kPosStatesMax * 8);
}

// The distance of a new match, less one; length is the match length less 2.
XZ_ALWAYS_INLINE uint32_t decode_distance(RangeDecoder &rc, uint16_t *probs, uint32_t length) {
  uint32_t length_state = length < 3 ? length : 3;
  uint32_t slot = rc.tree<6>(probs + kDistSlot + length_state * 64);
  if (slot < 4) {
    return slot;
  }
  unsigned footer_bits = (slot >> 1) - 1;
  uint32_t distance = (2 | (slot & 1)) << footer_bits;
  if (slot < 14) {
    return distance + rc.reverse_tree(probs + kDistSpecial + distance - slot - 1, footer_bits);
  }
  distance += rc.direct(footer_bits - 4) << 4;
  return distance + rc.reverse_tree(probs + kDistAlign - 1, 4);
}

// A literal after a match: its bits are predicted from the byte at the
// last match distance until the first bit that differs from it.
XZ_ALWAYS_INLINE uint32_t decode_matched_literal(RangeDecoder &rc, uint16_t *probs,
                                                 uint32_t match_byte) {
  uint32_t symbol = 1;
  uint32_t offset = 0x100;
  do {
    match_byte <<= 1;
    uint32_t match_bit = match_byte & offset;
    rc.matched_step(probs[offset + match_bit + symbol], symbol, offset, match_bit);
  } while (symbol < 0x100);
  return symbol & 0xff;
}

using Word = uint32_t __attribute__((may_alias));

// Copies count bytes from distance bytes back; the copy overlaps itself
// when distance < count, which repeats the last distance bytes. slack is
// how many bytes behind the copy belong to the chunk and are still to be
// written, so a copy may run on into them.
XZ_ALWAYS_INLINE void copy_match(uint8_t *to, size_t distance, size_t count, size_t slack) {
  const uint8_t *from = to - distance;
#if defined(__x86_64__) || defined(__i386__)
  // Unaligned 16-byte moves are single instructions here: whole steps,
  // each reading only bytes that earlier steps completed.
  if (distance >= 16 && slack >= 16) {
    uint8_t *stop = to + count;
    do {
      __builtin_memcpy(to, from, 16);
      to += 16;
      from += 16;
    } while (to < stop);
    return;
  }
#endif
  // Arm code repeats itself mostly at whole-word distances: then source
  // and destination share their alignment and every word read lies at
  // least a word behind the writing, so whole aligned words can be moved.
  // The last word may run on into the slack.
  if (distance % sizeof(Word) == 0 && slack >= sizeof(Word) - 1) {
    uint8_t *stop = to + count;
    for (; to != stop && reinterpret_cast<uintptr_t>(to) % sizeof(Word) != 0; ++to, ++from) {
      *to = *from;
    }
    for (; to < stop; to += sizeof(Word), from += sizeof(Word)) {
      *reinterpret_cast<Word *>(to) = *reinterpret_cast<const Word *>(from);
    }
    return;
  }
  for (; count != 0; --count) {
    *to++ = *from++;
  }
}

// Decodes symbols until dict[end] is reached or the input pointer reaches
// in_limit. False for corrupt data.
__attribute__((noinline)) bool decode_symbols(LzmaState &s, Cursor &c,
                                     const uint8_t *in_limit, uint8_t *dict, size_t end,
                                     uint32_t dict_size) {
  uint16_t *const probs = s.probs;
  RangeDecoder rc = c.rc;
  size_t pos = c.pos;
  uint32_t state = c.state;
  uint32_t rep0 = c.rep0, rep1 = c.rep1, rep2 = c.rep2, rep3 = c.rep3;
  const uint32_t pos_mask = s.pos_mask;
  const uint32_t literal_pos_mask = s.literal_pos_mask;
  const uint32_t lc = s.lc;
  bool ok = true;

  while (pos < end && rc.in < in_limit) {
    uint32_t pos_state = static_cast<uint32_t>(pos) & pos_mask;
    if (!rc.bit(probs[kIsMatch + state * kPosStatesMax + pos_state])) {
      uint32_t previous = pos > 0 ? dict[pos - 1] : 0;
      uint16_t *literal =
          probs + kLiteral +
          kLiteralCoderSize *
              (((static_cast<uint32_t>(pos) & literal_pos_mask) << lc) + (previous >> (8 - lc)));
      uint32_t byte;
      if (state < kLiteralStates) {
        byte = rc.tree<8>(literal);
      } else {
        byte = decode_matched_literal(rc, literal, dict[pos - rep0 - 1]);
      }
      dict[pos++] = static_cast<uint8_t>(byte);
      state = state < 4 ? 0 : state < 10 ? state - 3 : state - 6;
      continue;
    }

    // A new match or a repeated one; both then read a length, each with
    // its own length coder.
    bool new_match = !rc.bit(probs[kIsRep + state]);
    if (!new_match) {
      if (!rc.bit(probs[kIsRep0 + state])) {
        if (!rc.bit(probs[kIsRep0Long + state * kPosStatesMax + pos_state])) {
          state = state < kLiteralStates ? 9 : 11;
          if (rep0 >= pos) {
            ok = false;
            break;
          }
          dict[pos] = dict[pos - rep0 - 1];
          ++pos;
          continue;
        }
      } else {
        uint32_t distance;
        if (!rc.bit(probs[kIsRep1 + state])) {
          distance = rep1;
        } else {
          if (!rc.bit(probs[kIsRep2 + state])) {
            distance = rep2;
          } else {
            distance = rep3;
            rep3 = rep2;
          }
          rep2 = rep1;
        }
        rep1 = rep0;
        rep0 = distance;
      }
    }
    uint32_t length = decode_length(rc, probs + (new_match ? kMatchLen : kRepLen), pos_state);
    if (new_match) {
      state = state < kLiteralStates ? 7 : 10;
      uint32_t distance = decode_distance(rc, probs, length);
      // Also refuses the end marker (all ones), which LZMA2 does not use.
      if (distance >= pos || distance >= dict_size) {
        ok = false;
        break;
      }
      rep3 = rep2;
      rep2 = rep1;
      rep1 = rep0;
      rep0 = distance;
    } else {
      state = state < kLiteralStates ? 8 : 11;
      if (rep0 >= pos) {
        ok = false;
        break;
      }
    }

    size_t count = length + kMatchLenMin;
    // A match never reaches past the chunk.
    if (count > end - pos) {
      ok = false;
      break;
    }
    copy_match(dict + pos, size_t{rep0} + 1, count, end - pos - count);
    pos += count;
  }

  c.rc = rc;
  c.pos = pos;
  c.state = state;
  c.rep0 = rep0;
  c.rep1 = rep1;
  c.rep2 = rep2;
  c.rep3 = rep3;
  return ok;
}

} // namespace

bool properties_valid(uint8_t byte) { return byte < 9 * 5 * 5; }

bool properties_supported(uint8_t byte) {
  uint32_t lc = byte % 9;
  uint32_t lp = (byte / 9) % 5;
  return lc + lp <= 4;
}

void set_properties(LzmaState &s, uint8_t byte) {
  s.lc = byte % 9;
  uint32_t rest = byte / 9;
  s.literal_bits = s.lc + rest % 5;
  s.literal_pos_mask = (1u << (rest % 5)) - 1;
  s.pos_mask = (1u << (rest / 5)) - 1;
}

void reset_state(LzmaState &s) {
  // Only the literal coders that lc + lp select are ever read.
  unsigned used = kLiteral + (kLiteralCoderSize << s.literal_bits);
  for (unsigned i = 0; i < used; ++i) {
    s.probs[i] = kProbInit;
  }
  s.state = 0;
  s.rep0 = s.rep1 = s.rep2 = s.rep3 = 0;
}

bool decode_chunk(LzmaState &s, const uint8_t *in, size_t packed, uint8_t *dict, size_t pos,
                  size_t unpacked, uint32_t dict_size) {
  // The range coder starts with a zero byte and the 32-bit code.
  if (packed < 5 || in[0] != 0) {
    return false;
  }
  Cursor c;
  c.rc.range = 0xffffffffu;
  c.rc.code = (uint32_t{in[1]} << 24) | (uint32_t{in[2]} << 16) | (uint32_t{in[3]} << 8) | in[4];
  c.rc.in = in + 5;
  c.pos = pos;
  c.state = s.state;
  c.rep0 = s.rep0;
  c.rep1 = s.rep1;
  c.rep2 = s.rep2;
  c.rep3 = s.rep3;
  const uint8_t *in_end = in + packed;
  size_t end = pos + unpacked;
  bool ok = true;
  if (packed - 5 > kSymbolInputMargin) {
    ok = decode_symbols(s, c, in_end - kSymbolInputMargin, dict, end, dict_size);
  }
  const uint8_t *expected_end = in_end;
  if (ok && c.pos < end) {
    // Fewer than a symbol's worth of input bytes may be left: decode the
    // rest from a zero-padded copy, so no read passes the chunk.
    size_t rest = static_cast<size_t>(in_end - c.rc.in);
    memcpy(s.tail, c.rc.in, rest);
    for (size_t i = rest; i < sizeof s.tail; ++i) {
      s.tail[i] = 0;
    }
    c.rc.in = s.tail;
    expected_end = s.tail + rest;
    ok = decode_symbols(s, c, expected_end + 1, dict, end, dict_size) && c.pos == end;
  }
  s.state = c.state;
  s.rep0 = c.rep0;
  s.rep1 = c.rep1;
  s.rep2 = c.rep2;
  s.rep3 = c.rep3;
  if (!ok) {
    return false;
  }
  // The encoder's flush leaves the code at zero after the last byte.
  c.rc.normalize();
  return c.rc.in == expected_end && c.rc.code == 0;
}

} // namespace lzma
