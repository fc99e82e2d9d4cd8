// Single-call XZ decoder: decodes a whole .xz stream (LZMA2, optionally
// behind the Arm branch filter; check None or CRC32) in one call straight
// into the output buffer, which doubles as the LZMA2 dictionary.
//
// Memory comes only from heap_alloc/heap_free (decompress/boot_heap.h):
// xz_dec_init takes three blocks, in this order, of
// XZ_DECODER_STATE_BYTES, XZ_BRANCH_FILTER_STATE_BYTES and
// XZ_LZMA2_STATE_BYTES; xz_dec_end (or a failing xz_dec_init) gives every
// block it holds back. The only global is xz_crc32_table (on x86 hosts
// also the word tables of xz/crc32.h).
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum xz_mode {
  // The whole input and the whole output are handed to one xz_dec_run call.
  XZ_SINGLE
};

enum xz_ret {
  XZ_OK = 0,             // more input or output needed (never final in single-call mode)
  XZ_STREAM_END = 1,     // the stream was decoded completely and verified
  XZ_UNSUPPORTED_CHECK = 2,
  XZ_MEM_ERROR = 3,
  XZ_MEMLIMIT_ERROR = 4,
  XZ_FORMAT_ERROR = 5,   // the input does not begin with the XZ header magic
  XZ_OPTIONS_ERROR = 6,  // a filter, check type or property this decoder lacks
  XZ_DATA_ERROR = 7,     // corrupt or truncated input
  XZ_BUF_ERROR = 8       // the output buffer is too small for the stream
};

struct xz_buf {
  const uint8_t *in;
  size_t in_pos;
  size_t in_size;
  uint8_t *out;
  size_t out_pos;
  size_t out_size;
};

struct xz_dec;

// Heap blocks taken by xz_dec_init, in the order they are taken.
enum {
  XZ_DECODER_STATE_BYTES = 1208,
  XZ_BRANCH_FILTER_STATE_BYTES = 56,
  XZ_LZMA2_STATE_BYTES = 28456
};

// Fills xz_crc32_table (reflected polynomial 0xEDB88320) and any word
// tables. Must run before xz_dec_run.
void xz_crc32_init(void);
extern uint32_t xz_crc32_table[256];

// mode must be XZ_SINGLE; dict_max is not used in single-call mode (the
// output is the dictionary). Returns null when the heap cannot supply the
// decoder's blocks, or for another mode.
struct xz_dec *xz_dec_init(enum xz_mode mode, uint32_t dict_max);

// Decodes the stream that begins at in[in_pos] into out[out_pos...].
// Returns XZ_STREAM_END with in_pos just past the stream footer (nothing
// behind the footer is read) and out_pos past the last byte written.
// Truncated input gives XZ_DATA_ERROR, too little output space XZ_BUF_ERROR;
// after a failure in_pos and out_pos are as they were (the output bytes
// before the failure point may have been written).
// Never reads outside [in, in + in_size) or writes outside
// [out, out + out_size). Every call starts from a fresh decoder state.
enum xz_ret xz_dec_run(struct xz_dec *state, struct xz_buf *buffer);

// Releases the decoder's heap blocks; null is accepted and does nothing.
void xz_dec_end(struct xz_dec *state);

#ifdef __cplusplus
}
#endif
