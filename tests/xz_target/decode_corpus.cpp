// A semihosting program: decodes every stream of a corpus file with the boot
// program's decoder, each into an output buffer of exactly the size the
// corpus names, guarded on both sides, once at each word alignment, and
// writes what happened to a results file for the host to compare with its
// reference (corpus_blob.h).
// Usage: decode_corpus CORPUS RESULTS
#include <stdio.h>
#include <stdlib.h>

#include "tests/xz_target/corpus_blob.h"
#include "tests/xz_target/decoding_budget.h"
#include "tests/xz_target_benchmark/target_decoder.h"
#include "tests/xz_target_benchmark/target_file.h"

namespace {

// Guard bytes on each side of every output buffer.
constexpr int kCanaryBytes = 32;
// The instructions a decoding may take: over ten times what the decoder
// needs (under 100 a byte of output on the boot program's streams).
constexpr uint64_t kBudgetBase = 10000000;
constexpr uint64_t kBudgetPerByte = 1000;

uint32_t load_word(const uint8_t *p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Guard byte i, counted outwards from the buffer; varied along the guard
// and from one decoding to the next, so that a copy running on is unlikely
// to leave it as it was.
uint8_t canary_byte(uint32_t decoding, int i) {
  return static_cast<uint8_t>(0xa5 ^ (i * 0x3b) ^ (decoding * 0x95));
}

// A guard runs from `next_to_buffer` outwards, in steps of `step` (-1 for
// the guard before the buffer, 1 for the one after it).
void set_guard(uint8_t *next_to_buffer, int step, uint32_t decoding) {
  for (int i = 0; i < kCanaryBytes; ++i) next_to_buffer[step * i] = canary_byte(decoding, i);
}

uint32_t changed_guard_bytes(const uint8_t *next_to_buffer, int step, uint32_t decoding) {
  uint32_t changed = 0;
  for (int i = 0; i < kCanaryBytes; ++i) {
    changed += next_to_buffer[step * i] != canary_byte(decoding, i);
  }
  return changed;
}

// Decodes the stream into the `out_size` bytes at `out`, inside a block with
// room for the guards, and writes the result record. False when the results
// file cannot be written.
bool decode_one(const uint8_t *in, size_t in_size, uint8_t *out, size_t out_size,
                uint32_t decoding, FILE *results) {
  set_guard(out - 1, -1, decoding);
  set_guard(out + out_size, 1, decoding);
  size_t decoded = 0;
  decoding_budget_start(kBudgetBase + kBudgetPerByte * (in_size + out_size), decoding);
  bool accepted = target_decode(in, in_size, out, out_size, &decoded);
  decoding_budget_stop();
  uint32_t record[xz_target::kResultWords] = {accepted, static_cast<uint32_t>(decoded),
                                              changed_guard_bytes(out - 1, -1, decoding),
                                              changed_guard_bytes(out + out_size, 1, decoding)};
  size_t shown = accepted ? (decoded < out_size ? decoded : out_size) : 0;
  return fwrite(record, sizeof record, 1, results) == 1 &&
         fwrite(out, 1, shown, results) == shown;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    printf("usage: %s CORPUS RESULTS\n", argc > 0 ? argv[0] : "decode_corpus");
    return 2;
  }
  size_t corpus_size = 0;
  const uint8_t *corpus = read_whole_file(argv[1], &corpus_size);
  FILE *results = fopen(argv[2], "wb");
  if (corpus == nullptr || corpus_size < 4 || results == nullptr) {
    printf("cannot read %s or create %s\n", argv[1], argv[2]);
    return 2;
  }
  const uint32_t count = load_word(corpus);
  size_t at = 4;
  for (uint32_t stream = 0; stream < count; ++stream) {
    if (corpus_size - at < 8) {
      printf("corpus ends before stream %lu\n", static_cast<unsigned long>(stream));
      return 2;
    }
    const size_t in_size = load_word(corpus + at);
    const size_t out_size = load_word(corpus + at + 4);
    const size_t padded = (in_size + 3) & ~size_t{3};
    at += 8;
    if (corpus_size - at < padded) {
      printf("corpus ends inside stream %lu\n", static_cast<unsigned long>(stream));
      return 2;
    }
    // malloc's blocks are word-aligned: the buffer starts `offset` bytes past
    // a word boundary.
    uint8_t *block = static_cast<uint8_t *>(malloc(out_size + 2 * kCanaryBytes + 3));
    if (block == nullptr) {
      printf("no memory for the output of stream %lu\n", static_cast<unsigned long>(stream));
      return 2;
    }
    for (uint32_t offset = 0; offset < xz_target::kOutputOffsets; ++offset) {
      if (!decode_one(corpus + at, in_size, block + kCanaryBytes + offset, out_size,
                      stream * xz_target::kOutputOffsets + offset, results)) {
        printf("cannot write %s\n", argv[2]);
        return 2;
      }
    }
    at += padded;
    free(block);
  }
  if (fclose(results) != 0) {
    printf("cannot write %s\n", argv[2]);
    return 2;
  }
  printf("decoded %lu streams\n", static_cast<unsigned long>(count));
  return 0;
}
