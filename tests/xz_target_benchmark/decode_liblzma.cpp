// The reference: Debian's armel liblzma, its single-call stream decoder.
#include <lzma.h>

#include "tests/xz_target_benchmark/target_decoder.h"

bool target_decode(const uint8_t *in, size_t in_size, uint8_t *out, size_t out_size,
                   size_t *decoded) {
  uint64_t memlimit = UINT64_MAX;
  size_t in_pos = 0;
  *decoded = 0;
  lzma_ret ret =
      lzma_stream_buffer_decode(&memlimit, 0, nullptr, in, &in_pos, in_size, out, decoded, out_size);
  return ret == LZMA_OK && in_pos == in_size;
}

// Its allocations go through the C library's malloc, which keeps no peak.
long target_decode_heap_peak() { return -1; }
