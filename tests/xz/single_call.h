// Decoding helpers for the tests: this decoder in one single call, and
// liblzma as the reference.
#pragma once

#include <lzma.h>
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "xz/xz.h"

using Bytes = std::vector<uint8_t>;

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

// liblzma's whole-buffer decoder, made to decide like this decoder where
// the format leaves a choice: one stream (nothing behind it is read), and
// check types unknown to liblzma refused. Dictionaries above
// kLiblzmaMemlimit give LZMA_MEMLIMIT_ERROR. LZMA_BUF_ERROR means too
// little output space or truncated input, alike.
constexpr uint64_t kLiblzmaMemlimit = uint64_t{256} << 20;
struct LiblzmaStatus {
  lzma_ret ret;
  size_t in_pos;
  size_t out_pos;
};
LiblzmaStatus liblzma_decode_into(const uint8_t *in, size_t in_size, uint8_t *out,
                                  size_t out_size);

// liblzma_decode_into with an output buffer that grows as needed; false
// when liblzma reports an error.
bool liblzma_decode(const Bytes &in, Bytes &out);

// For a stream that liblzma decoded, [stream, stream + size): whether it
// asks for something this decoder leaves out: a check other than None or
// CRC32, or a block whose filters are neither LZMA2 alone nor the Arm
// filter without properties before LZMA2. Read with liblzma's own header,
// footer, index and integer decoders; false also when they fail.
bool needs_missing_option(const uint8_t *stream, size_t size);
