// xz_single_call IN.xz OUT [--output-size N]: decodes IN.xz with the boot
// program's XZ decoder in single-call mode and writes the result to OUT.
// The output buffer has the size that the stream's index gives, unless
// --output-size sets it. Exits 0 only when the whole stream was decoded;
// otherwise prints the decoder's result code.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "lib/parse_unsigned.h"
#include "xz/input_cursor.h"
#include "xz/xz.h"

namespace {

const char *result_name(xz_ret ret) {
  static const char *const names[] = {"XZ_OK",           "XZ_STREAM_END",     "XZ_UNSUPPORTED_CHECK",
                                      "XZ_MEM_ERROR",    "XZ_MEMLIMIT_ERROR", "XZ_FORMAT_ERROR",
                                      "XZ_OPTIONS_ERROR", "XZ_DATA_ERROR",     "XZ_BUF_ERROR"};
  return ret >= XZ_OK && ret <= XZ_BUF_ERROR ? names[ret] : "unknown result";
}

// The total uncompressed size that the index lists, found from the footer's
// backward size. False when the stream's end does not look like a footer
// and index; the decoder then has the last word.
bool indexed_size(const std::vector<uint8_t> &stream, size_t &size) {
  if (stream.size() < 24 || stream[stream.size() - 2] != 'Y' || stream[stream.size() - 1] != 'Z') {
    return false;
  }
  size_t footer = stream.size() - 12;
  uint64_t index_size = (uint64_t{load_le32(stream.data() + footer + 4)} + 1) * 4;
  if (index_size > footer) return false;
  InputCursor index{stream.data(), static_cast<size_t>(footer - index_size) + 1, footer};
  uint64_t count, total = 0;
  if (!index.read_vli(count)) return false;
  for (uint64_t i = 0; i < count; ++i) {
    uint64_t unpadded, uncompressed;
    if (!index.read_vli(unpadded) || !index.read_vli(uncompressed)) return false;
    total += uncompressed;
    if (total < uncompressed || total > SIZE_MAX) return false;
  }
  size = static_cast<size_t>(total);
  return true;
}

int usage() {
  fprintf(stderr, "usage: xz_single_call IN.xz OUT [--output-size N]\n");
  return 2;
}

} // namespace

// The decoder's heap: plain allocations for this host tool.
extern "C" void *heap_alloc(int32_t size) { return size < 0 ? nullptr : malloc(size ? size : 1); }
extern "C" void heap_free(void *block) { free(block); }

int main(int argc, char **argv) {
  if (argc != 3 && argc != 5) return usage();
  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    fprintf(stderr, "xz_single_call: cannot read %s\n", argv[1]);
    return 1;
  }
  std::vector<uint8_t> stream((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());

  size_t out_size = 0;
  if (argc == 5) {
    const char *end;
    uint64_t value = parse_unsigned(argv[4], &end, 0);
    if (strcmp(argv[3], "--output-size") != 0 || end == argv[4] || *end != '\0' ||
        value > SIZE_MAX) {
      return usage();
    }
    out_size = static_cast<size_t>(value);
  } else if (!indexed_size(stream, out_size)) {
    fprintf(stderr, "xz_single_call: no index found, give --output-size\n");
    return 1;
  }

  // The size may come from the stream's own index: an allocation that fails
  // is the input's fault and gets a message, not an abort. Nothing is
  // zero-filled, so a size the decoder never reaches costs no memory.
  std::unique_ptr<uint8_t, decltype(&free)> out(
      static_cast<uint8_t *>(malloc(out_size ? out_size : 1)), &free);
  if (!out) {
    fprintf(stderr, "xz_single_call: cannot allocate %zu bytes for the output\n", out_size);
    return 1;
  }
  xz_crc32_init();
  xz_dec *state = xz_dec_init(XZ_SINGLE, 0);
  if (state == nullptr) {
    printf("%s\n", result_name(XZ_MEM_ERROR));
    return 1;
  }
  xz_buf buffer = {stream.data(), 0, stream.size(), out.get(), 0, out_size};
  xz_ret ret = xz_dec_run(state, &buffer);
  xz_dec_end(state);
  if (ret != XZ_STREAM_END) {
    printf("%s\n", result_name(ret));
    return 1;
  }
  std::ofstream output(argv[2], std::ios::binary);
  output.write(reinterpret_cast<const char *>(out.get()), static_cast<std::streamsize>(buffer.out_pos));
  if (!output) {
    fprintf(stderr, "xz_single_call: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
