// Decoding helpers for the tests: this decoder in one single call, with
// liblzma as the reference beside it (liblzma_reference.h).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "tests/xz/liblzma_reference.h"
#include "xz/xz.h"

// What one call left: the result and the positions in the buffers.
struct DecodeStatus {
  xz_ret ret;
  size_t in_pos;
  size_t out_pos;
};

struct SingleCallResult {
  xz_ret ret;
  Bytes out; // out_start + out_size bytes, as the decoder left them
  size_t in_pos;
  size_t out_pos;
};

// Creates a decoder, runs one call over [in, in + in_size) into
// [out, out + out_size), and ends the decoder. XZ_MEM_ERROR when the
// decoder cannot be created.
DecodeStatus decode_into(const uint8_t *in, size_t in_size, uint8_t *out, size_t out_size);

// The same into a buffer of out_size bytes of its own. With out_start the
// buffer is that many bytes longer and the output begins at that offset
// (out_pos counts from the buffer's start): the output then begins at
// another alignment and still ends where the buffer does.
SingleCallResult decode_single_call(const uint8_t *in, size_t in_size, size_t out_size,
                                    size_t out_start = 0);
SingleCallResult decode_single_call(const Bytes &in, size_t out_size, size_t out_start = 0);
