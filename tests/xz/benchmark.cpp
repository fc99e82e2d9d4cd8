// This decoder against liblzma on a kernel-like input compressed as the
// image builder does (Arm filter, LZMA2 preset 9e, dictionary of the
// input's size rounded up to a power of two, CRC32). Prints MB/s of both
// and their ratio; built, not run by the test suite (see README). The
// target: ratio >= 1.0.
#include <lzma.h>
#include <stdio.h>

#include <chrono>

#include "tests/xz/corpus.h"
#include "tests/xz/test_heap.h"
#include "tools/mkimage/compress_kernel.h"
#include "xz/xz.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char **argv) {
  size_t size = argc > 1 ? static_cast<size_t>(atol(argv[1])) << 20 : size_t{24} << 20;
  std::vector<Bytes> code;
  for (const char *path : {ARM_RUNTIME_FILE, ARM_LIBC_FILE, ARM_LIBM_FILE, ARM_LIBSTDCXX_FILE}) {
    code.push_back(read_file(path));
  }
  Bytes kernel = kernel_like(code, size);
  printf("input %zu bytes, compressing (Arm filter, LZMA2 9e)...\n", kernel.size());
  std::vector<uint8_t> payload = make_payload(kernel);
  printf("stream %zu bytes\n", payload.size() - 4);

  Bytes ours(kernel.size());
  xz_crc32_init();
  test_heap::reset();
  auto start = std::chrono::steady_clock::now();
  xz_dec *state = xz_dec_init(XZ_SINGLE, 0);
  xz_buf buffer = {payload.data(), 0, payload.size(), ours.data(), 0, ours.size()};
  xz_ret ret = xz_dec_run(state, &buffer);
  xz_dec_end(state);
  double ours_seconds = seconds_since(start);

  Bytes reference(kernel.size());
  uint64_t memlimit = UINT64_MAX;
  size_t in_pos = 0, out_pos = 0;
  start = std::chrono::steady_clock::now();
  lzma_ret lret = lzma_stream_buffer_decode(&memlimit, 0, nullptr, payload.data(), &in_pos,
                                            payload.size() - 4, reference.data(), &out_pos,
                                            reference.size());
  double liblzma_seconds = seconds_since(start);

  if (ret != XZ_STREAM_END || ours != kernel || lret != LZMA_OK || reference != kernel) {
    fprintf(stderr, "decoding failed: ours %d, liblzma %d\n", ret, lret);
    return 1;
  }
  double mb = kernel.size() / 1e6;
  printf("this decoder: %.1f MB/s (%.3f s), heap peak %zu bytes\n", mb / ours_seconds,
         ours_seconds, test_heap::peak_bytes());
  printf("liblzma:      %.1f MB/s (%.3f s)\n", mb / liblzma_seconds, liblzma_seconds);
  printf("ratio:        %.2f\n", liblzma_seconds / ours_seconds);
  return 0;
}
