// liblzma's encoders, as the stream fixtures use them: LZMA2 preset 6 with
// a 64 KiB dictionary unless said otherwise, chunk ends forced by sync
// flushes and block ends by full flushes.
#pragma once

#include <lzma.h>
#include <stddef.h>
#include <stdint.h>

#include <utility>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct Lzma2Options {
  uint32_t dict_size = 64 * 1024;
  // The dictionary that the encoder starts from: the first chunk then
  // resets no dictionary.
  const Bytes *preset_dictionary = nullptr;
  // A chunk ends every sync_every input bytes (0: where liblzma likes).
  size_t sync_every = 0;
};

// Raw LZMA2 data, its end byte included.
Bytes lzma2_encode(const Bytes &input, const Lzma2Options &options = {});

// A whole .xz stream with every knob the tests turn: the Arm filter before
// LZMA2 with arm, the check, and LZMA2 preset 6 with this dictionary and
// literal context.
struct XzEncoding {
  bool arm = false;
  lzma_check check = LZMA_CHECK_CRC32;
  uint32_t dict_size = 64 * 1024;
  uint32_t lc = 3, lp = 0, pb = 2;
};
// The input handed to the encoder up to each stop with the stop's action
// (LZMA_SYNC_FLUSH ends a chunk, LZMA_FULL_FLUSH a block), in order, the
// last a LZMA_FINISH at the input's end.
using EncoderStops = std::vector<std::pair<size_t, lzma_action>>;
Bytes xz_encode(const Bytes &input, const XzEncoding &encoding, const EncoderStops &stops);

enum class Check { none, crc32 };

// A whole .xz stream, the Arm filter before LZMA2 with arm, a block ending
// at every cut.
Bytes xz_encode(const Bytes &input, bool arm = false, Check check = Check::crc32,
                std::vector<size_t> cuts = {}, size_t sync_every = 0);
