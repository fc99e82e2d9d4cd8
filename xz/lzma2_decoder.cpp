/*
 * Decodes a chain of chunks into out, which also serves as the dictionary. lzma2_begin must run
 * before lzma2_decode for each block: it raises two flags that make the first chunk reset the
 * dictionary and the first LZMA chunk bring properties. Probabilities and repeated distances in
 * s.lzma carry over between chunks unless a control byte resets them.
 */
#include "xz/lzma2_decoder.h"

#include <string.h>

namespace {

constexpr uint8_t kEndOfData = 0x00;
constexpr uint8_t kUncompressedWithReset = 0x01;
constexpr uint8_t kUncompressed = 0x02;
constexpr uint8_t kLzmaChunk = 0x80;
constexpr uint8_t kLzmaStateReset = 0xa0;
constexpr uint8_t kLzmaNewProperties = 0xc0;
constexpr uint8_t kLzmaDictionaryReset = 0xe0;

uint32_t load_be16(const uint8_t *p) { return (uint32_t{p[0]} << 8) | p[1]; }

} // namespace

bool lzma2_dictionary_size(uint8_t property, uint32_t &dict_size) {
  if (property > 40) {
    return false;
  }
  // Property 22 gives 2 << 22, or 8 MiB, and 23 gives 3 << 22, or 12 MiB. For 40 the formula would
  // reach 2^32, which 32 bits cannot hold.
  dict_size = property == 40 ? 0xffffffffu : (2u | (property & 1u)) << (property / 2 + 11);
  return true;
}

void lzma2_begin(Lzma2State &s, uint32_t dict_size) {
  s.dict_size = dict_size;
  s.need_dict_reset = true;
  s.need_properties = true;
}

xz_ret lzma2_decode(Lzma2State &s, InputCursor &in, uint8_t *out, size_t &out_pos, size_t out_size) {
  // Where the dictionary was last reset: matches reach no further back.
  size_t dict_start = out_pos;
  for (;;) {
    if (in.left() == 0) {
      return XZ_DATA_ERROR;
    }
    uint8_t control = in.data[in.pos++];
    if (control == kEndOfData) {
      return XZ_OK;
    }
    if (control >= kLzmaDictionaryReset || control == kUncompressedWithReset) {
      s.need_dict_reset = false;
      s.need_properties = true;
      dict_start = out_pos;
    } else if (s.need_dict_reset) {
      return XZ_DATA_ERROR;
    }

    if (control < kLzmaChunk) {
      if (control > kUncompressed || in.left() < 2) {
        return XZ_DATA_ERROR;
      }
      size_t size = load_be16(in.here()) + 1;
      in.pos += 2;
      if (size > in.left()) {
        return XZ_DATA_ERROR;
      }
      if (size > out_size - out_pos) {
        return XZ_BUF_ERROR;
      }
      memcpy(out + out_pos, in.here(), size);
      in.pos += size;
      out_pos += size;
      continue;
    }

    size_t header = control >= kLzmaNewProperties ? 5 : 4;
    if (in.left() < header) {
      return XZ_DATA_ERROR;
    }
    const uint8_t *h = in.here();
    // Sizes are stored less one, with the top five bits in control: 0xe1 followed by 0x00 0x0f
    // gives 65536 + 15 + 1 = 65552.
    size_t unpacked = ((size_t{control} & 0x1f) << 16) + load_be16(h) + 1;
    size_t packed = load_be16(h + 2) + 1;
    if (control >= kLzmaNewProperties) {
      if (!lzma::properties_valid(h[4])) {
        return XZ_DATA_ERROR;
      }
      if (!lzma::properties_supported(h[4])) {
        return XZ_OPTIONS_ERROR;
      }
      // The properties go first: reset_state takes from them how many literal probabilities to
      // initialise.
      lzma::set_properties(s.lzma, h[4]);
      s.need_properties = false;
      lzma::reset_state(s.lzma);
    } else if (s.need_properties) {
      return XZ_DATA_ERROR;
    } else if (control >= kLzmaStateReset) {
      lzma::reset_state(s.lzma);
    }
    in.pos += header;
    if (packed > in.left()) {
      return XZ_DATA_ERROR;
    }
    if (unpacked > out_size - out_pos) {
      return XZ_BUF_ERROR;
    }
    // Position 0 is the last dictionary reset, so a match cannot copy bytes from before it.
    if (!lzma::decode_chunk(s.lzma, in.here(), packed, out + dict_start, out_pos - dict_start,
                            unpacked, s.dict_size)) {
      return XZ_DATA_ERROR;
    }
    in.pos += packed;
    out_pos += unpacked;
  }
}
