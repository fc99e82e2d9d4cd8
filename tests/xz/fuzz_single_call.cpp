// libFuzzer target: single-call decoding of arbitrary input into an output
// of the exact size the input chooses, under ASan and UBSan, checked
// against liblzma.
//
// The input is three bytes, then the stream:
// - byte 0, bit 0 set: the rest is the whole stream. Clear: the rest is
//   LZMA2 data behind a valid stream header and block header (so that the
//   fuzzer does not have to find CRCs to reach the LZMA2 and LZMA
//   decoders), with the Arm filter when bit 1 is set.
// - byte 0, bits 2-3: the output starts 0 to 3 bytes past the start of its
//   heap block; those bytes hold a pattern that must stay.
// - byte 0, bits 4-7, then bytes 1 and 2: the output size, 0 to 2^20 - 1,
//   most significant bits first. The output ends where its heap block ends,
//   so ASan sees a write even one byte past it.
//
// liblzma decodes the same input into an output of the same size
// (liblzma_decode_into: one stream, unknown checks refused, dictionaries up
// to kLiblzmaMemlimit). The rule, whose every breach aborts the run:
// - This decoder accepts (XZ_STREAM_END): liblzma accepts too, with the
//   same input and output positions and the same output bytes. Only
//   LZMA_MEMLIMIT_ERROR leaves it undecided: liblzma needs the dictionary
//   the stream names, this decoder needs none.
// - liblzma accepts and this decoder refuses: only with XZ_OPTIONS_ERROR,
//   and only for a stream that asks for a check or filter this decoder
//   leaves out (needs_missing_option).
// - Both refuse: the reasons are not compared (liblzma's LZMA_BUF_ERROR
//   stands for a small output and for truncated input alike).
// Beyond that: a result outside what single-call mode returns, positions
// moved by a failed call, or heap blocks left behind abort the run.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "tests/xz/single_call.h"
#include "tests/xz/test_heap.h"
#include "xz/crc32.h"

namespace {

constexpr uint8_t kBeforeOutput = 0xa5;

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

void fail(const char *why) {
  fprintf(stderr, "fuzz_single_call: %s\n", why);
  abort();
}

bool single_call_result(xz_ret ret) {
  return ret == XZ_STREAM_END || ret == XZ_FORMAT_ERROR || ret == XZ_OPTIONS_ERROR ||
         ret == XZ_DATA_ERROR || ret == XZ_BUF_ERROR;
}

// The rule above, for the decoder's status over `stream` and its output.
bool agrees_with_liblzma(const std::vector<uint8_t> &stream, const DecodeStatus &ours,
                         const uint8_t *out, size_t out_size) {
  uint8_t *reference = static_cast<uint8_t *>(malloc(out_size));
  LiblzmaStatus theirs = liblzma_decode_into(stream.data(), stream.size(), reference, out_size);
  bool agree;
  if (ours.ret == XZ_STREAM_END) {
    agree = theirs.ret == LZMA_MEMLIMIT_ERROR ||
            (theirs.ret == LZMA_OK && theirs.in_pos == ours.in_pos &&
             theirs.out_pos == ours.out_pos && memcmp(reference, out, ours.out_pos) == 0);
  } else if (theirs.ret == LZMA_OK) {
    agree = ours.ret == XZ_OPTIONS_ERROR && needs_missing_option(stream.data(), theirs.in_pos);
  } else {
    agree = true;
  }
  free(reference);
  return agree;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 3) return 0;
  const size_t offset = (data[0] >> 2) & 3;
  const size_t out_size = size_t{data[0]} >> 4 << 16 | size_t{data[1]} << 8 | data[2];
  std::vector<uint8_t> stream = (data[0] & 1) ? std::vector<uint8_t>(data + 3, data + size)
                                              : wrap_lzma2(data + 3, size - 3, data[0] & 2);
  // Exactly sized heap copies, so that any access behind them is caught.
  uint8_t *in = static_cast<uint8_t *>(malloc(stream.size()));
  if (!stream.empty()) memcpy(in, stream.data(), stream.size());
  uint8_t *block = static_cast<uint8_t *>(malloc(offset + out_size));
  memset(block, kBeforeOutput, offset);
  uint8_t *out = block + offset;

  test_heap::reset();
  DecodeStatus ours = decode_into(in, stream.size(), out, out_size);
  if (!single_call_result(ours.ret)) fail("a result single-call mode does not return");
  if (ours.ret == XZ_STREAM_END ? ours.in_pos > stream.size() || ours.out_pos > out_size
                                : ours.in_pos != 0 || ours.out_pos != 0) {
    fail("positions out of place");
  }
  for (size_t i = 0; i < offset; ++i) {
    if (block[i] != kBeforeOutput) fail("a byte before the output was written");
  }
  if (test_heap::live_blocks() != 0) fail("heap blocks left behind");
  if (!agrees_with_liblzma(stream, ours, out, out_size)) fail("disagrees with liblzma");
  free(in);
  free(block);
  return 0;
}
