// libFuzzer target: single-call decoding of arbitrary input into an output
// buffer of bounded size, under ASan and UBSan. The first byte picks the
// form: odd, the rest is the whole stream; even, the rest is LZMA2 data
// behind a valid stream header and block header (so that the fuzzer does
// not have to find CRCs to reach the LZMA2 and LZMA decoders), with the
// Arm filter when bit 1 is set.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "tests/xz/test_heap.h"
#include "xz/crc32.h"
#include "xz/xz.h"

namespace {

constexpr size_t kOutputLimit = 1 << 20;

void put_crc(std::vector<uint8_t> &v, size_t start) {
  uint32_t crc = crc32_update(0, v.data() + start, v.size() - start);
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(crc >> (8 * i)));
}

std::vector<uint8_t> wrap_lzma2(const uint8_t *data, size_t size, bool arm) {
  std::vector<uint8_t> v = {0xfd, '7', 'z', 'X', 'Z', 0x00, 0x00, 0x00};
  put_crc(v, 6);
  size_t header = v.size();
  if (arm) {
    v.insert(v.end(), {0x02, 0x01, 0x07, 0x00, 0x21, 0x01, 20, 0x00});
  } else {
    v.insert(v.end(), {0x02, 0x00, 0x21, 0x01, 20, 0x00, 0x00, 0x00});
  }
  put_crc(v, header);
  v.insert(v.end(), data, data + size);
  return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 3) return 0;
  // Output size from the next two bytes, up to the limit.
  size_t out_size = ((size_t{data[1]} << 8 | data[2]) * 17) % (kOutputLimit + 1);
  std::vector<uint8_t> stream = (data[0] & 1) ? std::vector<uint8_t>(data + 3, data + size)
                                              : wrap_lzma2(data + 3, size - 3, data[0] & 2);
  // Exactly sized heap copies, so that any access outside is caught.
  // An empty stream has no bytes to copy (and its data() may be null).
  uint8_t *in = static_cast<uint8_t *>(malloc(stream.size() ? stream.size() : 1));
  if (!stream.empty()) memcpy(in, stream.data(), stream.size());
  uint8_t *out = static_cast<uint8_t *>(malloc(out_size ? out_size : 1));

  xz_crc32_init();
  test_heap::reset();
  xz_dec *state = xz_dec_init(XZ_SINGLE, 0);
  if (state == nullptr) abort();
  xz_buf b = {in, 0, stream.size(), out, 0, out_size};
  xz_ret ret = xz_dec_run(state, &b);
  xz_dec_end(state);
  if (test_heap::live_blocks() != 0 || b.in_pos > stream.size() || b.out_pos > out_size ||
      ret < XZ_STREAM_END || ret > XZ_BUF_ERROR || ret == XZ_UNSUPPORTED_CHECK ||
      ret == XZ_MEM_ERROR || ret == XZ_MEMLIMIT_ERROR) {
    abort();
  }
  free(in);
  free(out);
  return 0;
}
