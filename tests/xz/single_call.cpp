/*
 * Runs the decoder once over whole buffers; the vector overloads allocate the output and end in
 * decode_into, which creates and ends a decoder per call.
 */
#include "tests/xz/single_call.h"

#include <stdint.h>

DecodeStatus decode_into(const uint8_t *in, size_t in_size, uint8_t *out, size_t out_size) {
  xz_crc32_init();
  xz_dec *state = xz_dec_init(XZ_SINGLE, 0);
  if (state == nullptr) return {XZ_MEM_ERROR, 0, 0};
  xz_buf buffer = {in, 0, in_size, out, 0, out_size};
  xz_ret ret = xz_dec_run(state, &buffer);
  xz_dec_end(state);
  return {ret, buffer.in_pos, buffer.out_pos};
}

SingleCallResult decode_single_call(const uint8_t *in, size_t in_size, size_t out_size,
                                    size_t out_start) {
  // The buffer starts zeroed, so a caller can detect writes before out_start.
  SingleCallResult result{XZ_MEM_ERROR, Bytes(out_start + out_size), 0, out_start};
  DecodeStatus status = decode_into(in, in_size, result.out.data() + out_start, out_size);
  result.ret = status.ret;
  result.in_pos = status.in_pos;
  // With out_start 3 and 100 bytes written, this is 103.
  result.out_pos = out_start + status.out_pos;
  return result;
}

SingleCallResult decode_single_call(const Bytes &in, size_t out_size, size_t out_start) {
  return decode_single_call(in.data(), in.size(), out_size, out_start);
}
