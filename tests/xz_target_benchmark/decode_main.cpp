// A semihosting program: decodes the XZ stream of its first file argument
// with the decoder it was linked with, checks the result against the
// second file, and prints the instructions the decoding took.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tests/xz_target_benchmark/instruction_clock.h"
#include "tests/xz_target_benchmark/target_file.h"
#include "tests/xz_target_benchmark/target_decoder.h"

int main(int argc, char **argv) {
  if (argc != 3) {
    printf("usage: %s STREAM ORIGINAL\n", argc > 0 ? argv[0] : "decode");
    return 2;
  }
  size_t stream_size = 0, original_size = 0;
  uint8_t *stream = read_whole_file(argv[1], &stream_size);
  uint8_t *original = read_whole_file(argv[2], &original_size);
  uint8_t *out = static_cast<uint8_t *>(malloc(original_size));
  if (stream == nullptr || original == nullptr || out == nullptr) {
    printf("cannot read %s and %s\n", argv[1], argv[2]);
    return 2;
  }
  size_t decoded = 0;
  instruction_clock_start();
  uint64_t before = instruction_clock_read();
  bool ok = target_decode(stream, stream_size, out, original_size, &decoded);
  uint64_t instructions = instruction_clock_read() - before;
  if (!ok || decoded != original_size || memcmp(out, original, decoded) != 0) {
    printf("decoding failed\n");
    return 1;
  }
  printf("decoded %lu bytes, instructions %llu, heap peak %ld\n",
         static_cast<unsigned long>(decoded), static_cast<unsigned long long>(instructions),
         target_decode_heap_peak());
  return 0;
}
