// Decoding helpers for the tests: this decoder in one single call, and
// liblzma as the reference.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "xz/xz.h"

using Bytes = std::vector<uint8_t>;

struct SingleCallResult {
  xz_ret ret;
  Bytes out; // out_start + out_size bytes, as the decoder left them
  size_t in_pos;
  size_t out_pos;
};

// Creates a decoder, runs one call over the whole input into a buffer of
// out_size bytes, and ends the decoder. With out_start the buffer is that
// many bytes longer and decoding begins at out_pos = out_start: the output
// then begins at another alignment and still ends where the buffer does.
SingleCallResult decode_single_call(const uint8_t *in, size_t in_size, size_t out_size,
                                    size_t out_start = 0);
SingleCallResult decode_single_call(const Bytes &in, size_t out_size, size_t out_start = 0);

// liblzma's whole-buffer decoder; false when it reports an error.
bool liblzma_decode(const Bytes &in, Bytes &out);
