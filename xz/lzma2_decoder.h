// LZMA2: a sequence of LZMA and uncompressed chunks with dictionary,
// state and property resets, ended by a zero control byte.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "xz/input_cursor.h"
#include "xz/lzma_decoder.h"
#include "xz/xz.h"

struct Lzma2State {
  lzma::LzmaState lzma;
  uint32_t dict_size;
  bool need_dict_reset;
  bool need_properties;
};

// The dictionary size that the filter's property byte gives, or false when
// the byte is beyond what the format defines (40 and its reserved bits).
bool lzma2_dictionary_size(uint8_t property, uint32_t &dict_size);

// Prepares for a block's LZMA2 data, which must begin with a dictionary reset.
void lzma2_begin(Lzma2State &s, uint32_t dict_size);

// Decodes the LZMA2 data at the input cursor into out, from out_pos on, up
// to and including its end byte. XZ_OK when it ended properly; otherwise
// XZ_DATA_ERROR (corrupt or truncated), XZ_OPTIONS_ERROR (lc + lp above 4)
// or XZ_BUF_ERROR (the output ends first).
xz_ret lzma2_decode(Lzma2State &s, InputCursor &in, uint8_t *out, size_t &out_pos, size_t out_size);
