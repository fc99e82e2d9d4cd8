// liblzma as the reference decoder of the tests, apart from this decoder's
// own code so that the tests that check the decoder from outside (the
// target test among them) can use it without linking the decoder.
#pragma once

#include <lzma.h>
#include <stddef.h>
#include <stdint.h>

#include <vector>

using Bytes = std::vector<uint8_t>;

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
