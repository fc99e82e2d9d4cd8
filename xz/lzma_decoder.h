// LZMA symbol decoding for the chunks of an LZMA2 stream. The output
// buffer is the dictionary: matches copy from bytes decoded earlier in it.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace lzma {

// Offsets of the probability groups in LzmaState::probs.
constexpr unsigned kStates = 12;
constexpr unsigned kPosStatesMax = 16;
constexpr unsigned kIsMatch = 0;
constexpr unsigned kIsRep = kIsMatch + kStates * kPosStatesMax;
constexpr unsigned kIsRep0 = kIsRep + kStates;
constexpr unsigned kIsRep1 = kIsRep0 + kStates;
constexpr unsigned kIsRep2 = kIsRep1 + kStates;
constexpr unsigned kIsRep0Long = kIsRep2 + kStates;
constexpr unsigned kDistSlot = kIsRep0Long + kStates * kPosStatesMax;
constexpr unsigned kDistSpecial = kDistSlot + 4 * 64;
constexpr unsigned kDistAlign = kDistSpecial + 114;
constexpr unsigned kLenCoderSize = 2 + 2 * kPosStatesMax * 8 + 256;
constexpr unsigned kMatchLen = kDistAlign + 16;
constexpr unsigned kRepLen = kMatchLen + kLenCoderSize;
constexpr unsigned kLiteral = kRepLen + kLenCoderSize;
constexpr unsigned kLiteralCoderSize = 0x300;
// lc + lp is at most 4.
constexpr unsigned kProbCount = kLiteral + (kLiteralCoderSize << 4);

// Input bytes that one symbol can consume at most is 21; the last bytes of
// a chunk are decoded from a copy with this much zero padding behind them.
constexpr unsigned kSymbolInputMargin = 32;

struct LzmaState {
  uint16_t probs[kProbCount];
  uint8_t tail[2 * kSymbolInputMargin];
  uint32_t state;
  uint32_t rep0, rep1, rep2, rep3;
  uint32_t lc;
  uint32_t literal_bits; // lc + lp
  uint32_t literal_pos_mask;
  uint32_t pos_mask;
};

// The properties byte: (pb * 5 + lp) * 9 + lc. False when it is out of range
// (byte above 224) -- a corrupt stream; lc + lp above 4 is reported
// separately, since it is a valid setting this decoder lacks.
bool properties_valid(uint8_t byte);
bool properties_supported(uint8_t byte);
void set_properties(LzmaState &s, uint8_t byte);

// Initial probabilities, state and repeated distances.
void reset_state(LzmaState &s);

// Decodes one LZMA chunk: exactly packed input bytes into the unpacked
// bytes at dict[pos...]. pos counts from the last dictionary reset, and
// matches may reach back at most min(pos, dict_size) bytes. False for
// corrupt data (the chunk does not end exactly where both sizes say).
bool decode_chunk(LzmaState &s, const uint8_t *in, size_t packed, uint8_t *dict, size_t pos,
                  size_t unpacked, uint32_t dict_size);

} // namespace lzma
