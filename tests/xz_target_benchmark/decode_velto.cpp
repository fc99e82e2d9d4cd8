// The boot program's own decoder, called as decompress_payload calls it,
// over a bump heap of the boot heap's size that records its peak.
#include "decompress/boot_heap.h"
#include "tests/xz_target_benchmark/target_decoder.h"
#include "xz/xz.h"

namespace {

alignas(4) uint8_t heap[0x10000];
size_t heap_used;
size_t heap_peak;
int heap_blocks;

} // namespace

void *heap_alloc(int32_t size) {
  size_t start = (heap_used + 3) & ~size_t{3};
  if (size < 0 || static_cast<size_t>(size) >= sizeof heap - start) return nullptr;
  heap_used = start + static_cast<size_t>(size);
  if (heap_used > heap_peak) heap_peak = heap_used;
  ++heap_blocks;
  return heap + start;
}

void heap_free(void *) {
  if (--heap_blocks == 0) heap_used = 0;
}

bool target_decode(const uint8_t *in, size_t in_size, uint8_t *out, size_t out_size,
                   size_t *decoded) {
  xz_crc32_init();
  xz_dec *state = xz_dec_init(XZ_SINGLE, 0);
  if (state == nullptr) return false;
  xz_buf buffer = {in, 0, in_size, out, 0, out_size};
  xz_ret ret = xz_dec_run(state, &buffer);
  xz_dec_end(state);
  *decoded = buffer.out_pos;
  return ret == XZ_STREAM_END && buffer.in_pos == in_size;
}

long target_decode_heap_peak() { return static_cast<long>(heap_peak); }
