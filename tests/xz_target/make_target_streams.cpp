// Streams for the target decoder test, made with liblzma's encoder, that
// drive the decoder's Arm assembly where a fault in it shows: literals after
// matches under every kind of literal context (matched literals), distances
// up to 640 KiB (direct bits), and chunks that end on a match whose direct
// bits end in a 1 followed by zeros. A chunk's range coder ends with code
// 0, and bits of 0 leave the code alone, so at that 1 bit the code equals
// the halved range exactly: the one case in which "code >= range" and
// "code > range" differ. And two streams that the decoder must refuse.
// Usage: make_target_streams DIR (writes DIR/NAME.xz)
#include <lzma.h>
#include <stdio.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/xz/corpus_files.h"
#include "tests/xz/liblzma_encoders.h"
#include "tools/mkimage/compress_kernel.h"

namespace {

struct LiteralContext {
  uint32_t lc, lp, pb;
};

// LZMA2 at preset 6 (its 8 MiB dictionary) with the given literal context;
// a sync flush (which ends the LZMA2 chunk) after each of `pieces` but the
// last.
Bytes encode(const std::vector<Bytes> &pieces, LiteralContext context,
             lzma_check check = LZMA_CHECK_CRC32) {
  XzEncoding encoding;
  encoding.check = check;
  encoding.dict_size = 8 << 20;
  encoding.lc = context.lc;
  encoding.lp = context.lp;
  encoding.pb = context.pb;
  Bytes input;
  EncoderStops stops;
  for (size_t i = 0; i < pieces.size(); ++i) {
    input.insert(input.end(), pieces[i].begin(), pieces[i].end());
    stops.push_back({input.size(), i + 1 == pieces.size() ? LZMA_FINISH : LZMA_SYNC_FLUSH});
  }
  return xz_encode(input, encoding, stops);
}

void write_stream(const std::string &dir, const std::string &name, const Bytes &stream) {
  std::string path = dir + "/" + name + ".xz";
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char *>(stream.data()),
             static_cast<std::streamsize>(stream.size()));
  if (!file) throw std::runtime_error("cannot write " + path);
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: make_target_streams DIR\n");
    return 2;
  }
  try {
    const std::string dir = argv[1];
    // Text, then Arm code: literals after matches of both kinds.
    const Bytes &mixed = mixed_input();
    Bytes piece(mixed.begin() + 60000, mixed.begin() + 60000 + 128 * 1024);
    const LiteralContext contexts[] = {{0, 0, 0}, {4, 0, 0}, {0, 4, 4}, {1, 3, 2},
                                       {2, 2, 1}, {3, 1, 3}, {0, 2, 0}};
    for (const LiteralContext &c : contexts) {
      write_stream(dir,
                   "literals_lc" + std::to_string(c.lc) + "_lp" + std::to_string(c.lp) + "_pb" +
                       std::to_string(c.pb),
                   encode({piece}, c));
    }
    // As the image builder compresses a kernel (the Arm filter, LZMA2 9e
    // with a dictionary over the whole input, CRC32), without its size word:
    // matches up to 640 KiB back.
    Bytes payload = make_payload(mixed);
    payload.resize(payload.size() - 4);
    write_stream(dir, "far_matches_as_payload", payload);
    // Each piece is random letters of 16 kinds (they compress, so that
    // LZMA2 does not store them), then its first 64 bytes again: a new match
    // at the piece's own size less 64, the last symbol of its chunk. The
    // distances less one end in a 1 bit followed by four zero align bits,
    // with 2 to 12 direct bits, the 1 last among them or with zeros after
    // it. Each piece alone, and all of them in one stream, one chunk each.
    const uint32_t distances_less_one[] = {0x90, 0x110, 0x1010, 0x1100, 0x10010, 0x30100};
    std::vector<Bytes> pieces;
    uint32_t seed = 21;
    for (uint32_t distance_less_one : distances_less_one) {
      Bytes p = random_bytes(distance_less_one + 1, seed++);
      for (uint8_t &b : p) b = static_cast<uint8_t>('A' + (b & 15));
      p.insert(p.end(), p.begin(), p.begin() + 64);
      char name[64];
      snprintf(name, sizeof name, "chunk_end_after_direct_one_0x%x", distance_less_one);
      write_stream(dir, name, encode({p}, {3, 0, 2}));
      pieces.push_back(p);
    }
    write_stream(dir, "chunk_ends_after_direct_ones", encode(pieces, {3, 0, 2}));
    // Two to refuse, into the output liblzma gives: cut off in its middle,
    // and whole but with a check the decoder lacks.
    payload.resize(payload.size() / 2);
    write_stream(dir, "refused_far_matches_cut_in_half", payload);
    write_stream(dir, "refused_check_crc64", encode({piece}, {3, 0, 2}, LZMA_CHECK_CRC64));
  } catch (const std::exception &e) {
    fprintf(stderr, "make_target_streams: %s\n", e.what());
    return 1;
  }
  return 0;
}
