/*
 * Owns the decoder's three heap blocks and wraps decode_stream in the public buffer interface. The
 * state block holds the pointers to the other two, so it is taken first and released last.
 */
#include "xz/xz.h"

#include "decompress/boot_heap.h"
#include "xz/decoder_state.h"
#include "xz/stream_decoder.h"

struct xz_dec *xz_dec_init(enum xz_mode mode, uint32_t) {
  if (mode != XZ_SINGLE) {
    return nullptr;
  }
  auto *s = static_cast<xz_dec *>(heap_alloc(XZ_DECODER_STATE_BYTES));
  if (s == nullptr) {
    return nullptr;
  }
  s->branch_filter = static_cast<BranchFilterState *>(heap_alloc(XZ_BRANCH_FILTER_STATE_BYTES));
  if (s->branch_filter == nullptr) {
    heap_free(s);
    return nullptr;
  }
  s->lzma2 = static_cast<Lzma2State *>(heap_alloc(XZ_LZMA2_STATE_BYTES));
  if (s->lzma2 == nullptr) {
    heap_free(s->branch_filter);
    heap_free(s);
    return nullptr;
  }
  return s;
}

enum xz_ret xz_dec_run(struct xz_dec *s, struct xz_buf *b) {
  // A position equal to its size passes; empty input then fails in the header as XZ_DATA_ERROR.
  if (b->in_pos > b->in_size || b->out_pos > b->out_size) {
    return XZ_BUF_ERROR;
  }
  InputCursor in{b->in, b->in_pos, b->in_size};
  size_t out_pos = b->out_pos;
  // Works on local copies of both positions, which reach the caller's buffer only on
  // XZ_STREAM_END.
  xz_ret ret = decode_stream(*s, in, b->out, out_pos, b->out_size);
  // As with XZ Embedded, a failed single call leaves the positions alone.
  if (ret == XZ_STREAM_END) {
    b->in_pos = in.pos;
    b->out_pos = out_pos;
  }
  return ret;
}

void xz_dec_end(struct xz_dec *s) {
  if (s == nullptr) {
    return;
  }
  heap_free(s->lzma2);
  heap_free(s->branch_filter);
  heap_free(s);
}
