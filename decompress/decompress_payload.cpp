#include "decompress/decompress_payload.h"

#include "xz/xz.h"

namespace {

// The failure text for the result of the single decoding call. XZ_OK cannot
// end a single call that works, and the results for unknown checks and
// memory limits belong to modes that this stage does not use, so these and
// any unknown value count as a decoder fault.
const char *failure_text(int result) {
  switch (result) {
  case XZ_MEM_ERROR:
    return "XZ decompressor ran out of memory";
  case XZ_FORMAT_ERROR:
    return "Input is not in the XZ format (wrong magic bytes)";
  case XZ_OPTIONS_ERROR:
    return "Input was encoded with settings that are not supported by this XZ decoder";
  case XZ_DATA_ERROR:
  case XZ_BUF_ERROR:
    return "XZ-compressed data is corrupt";
  default:
    return "Bug in the XZ decompressor";
  }
}

} // namespace

int32_t decompress_payload(const uint8_t *input, uint32_t length, uint8_t *output,
                           uint32_t output_size, decompress_error_callback error) {
  // Rebuilt on every call, before the decoder exists.
  xz_crc32_init();
  xz_dec *state = xz_dec_init(XZ_SINGLE, 0);
  if (state == nullptr) {
    error(failure_text(XZ_MEM_ERROR));
    return -1;
  }
  xz_buf buffer = {input, 0, length, output, 0, output_size};
  const int result = xz_dec_run(state, &buffer);
  // The heap is empty again before anything is reported.
  xz_dec_end(state);
  if (result == XZ_STREAM_END) {
    return 0;
  }
  error(failure_text(result));
  return -1;
}
