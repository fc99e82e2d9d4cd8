#include "tests/xz/single_call.h"

#include <lzma.h>

#include <stdexcept>

SingleCallResult decode_single_call(const uint8_t *in, size_t in_size, size_t out_size,
                                    size_t out_start) {
  SingleCallResult result{XZ_MEM_ERROR, Bytes(out_start + out_size), 0, out_start};
  xz_crc32_init();
  xz_dec *state = xz_dec_init(XZ_SINGLE, 0);
  if (state == nullptr) return result;
  xz_buf buffer = {in, 0, in_size, result.out.data(), out_start, out_start + out_size};
  result.ret = xz_dec_run(state, &buffer);
  xz_dec_end(state);
  result.in_pos = buffer.in_pos;
  result.out_pos = buffer.out_pos;
  return result;
}

SingleCallResult decode_single_call(const Bytes &in, size_t out_size, size_t out_start) {
  return decode_single_call(in.data(), in.size(), out_size, out_start);
}

bool liblzma_decode(const Bytes &in, Bytes &out) {
  uint64_t memlimit = UINT64_MAX;
  size_t in_pos = 0, out_pos = 0;
  out.resize(in.size() * 4 + 4096);
  for (;;) {
    in_pos = 0;
    out_pos = 0;
    lzma_ret ret = lzma_stream_buffer_decode(&memlimit, 0, nullptr, in.data(), &in_pos, in.size(),
                                             out.data(), &out_pos, out.size());
    if (ret == LZMA_OK) {
      out.resize(out_pos);
      return true;
    }
    // On failure liblzma leaves the positions alone, so a BUF_ERROR may mean
    // a small output buffer or a truncated input: grow to a sane bound.
    if (ret != LZMA_BUF_ERROR || out.size() >= (size_t{1} << 30)) return false;
    out.resize(out.size() * 2);
  }
}
