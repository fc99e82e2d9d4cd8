/*
 * Generators seed a local xorshift state with a fixed or given number and append pieces until the
 * requested size is reached, then cut the excess, so the last piece may end midway. kernel_like
 * joins code supplied by the caller, usually from read_file, with output of text.
 */
#include "tests/xz/corpus.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

struct Random {
  // Must not be zero, which xorshift maps to itself for ever; hence the odd seeds and the "seed |
  // 1" below, which makes seeds 2 and 3 equivalent.
  uint32_t state;
  uint32_t next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
};

const char *const kWords[] = {"the", "kernel", "boot", "memory", "of", "and", "device", "tree",
                              "a", "to", "in", "cache", "processor", "is", "for", "image",
                              "decompression", "stack", "heap", "with", "on", "address"};

} // namespace

Bytes random_bytes(size_t size, uint32_t seed) {
  Random r{seed | 1};
  Bytes out(size);
  for (auto &b : out) b = static_cast<uint8_t>(r.next() >> 24);
  return out;
}

Bytes text(size_t size, uint32_t seed) {
  Random r{seed | 1};
  Bytes out;
  while (out.size() < size) {
    const char *word = kWords[r.next() % (sizeof kWords / sizeof kWords[0])];
    out.insert(out.end(), word, word + std::char_traits<char>::length(word));
    uint32_t pick = r.next() % 16;
    out.push_back(pick == 0 ? '\n' : pick == 1 ? ',' : ' ');
  }
  out.resize(size);
  return out;
}

Bytes long_runs() {
  Random r{7};
  Bytes out;
  // Lengths go 1, 4, 13, 40 and so on up to 265720; the next, 797161, is over the limit.
  for (size_t length = 1; length <= 300 * 1024; length = length * 3 + 1) {
    out.insert(out.end(), length, static_cast<uint8_t>(r.next()));
  }
  return out;
}

Bytes long_matches(size_t size) {
  Random r{11};
  Bytes piece = random_bytes(8192, 13);
  Bytes out;
  while (out.size() < size) {
    piece[r.next() % piece.size()] = static_cast<uint8_t>(r.next());
    out.insert(out.end(), piece.begin(), piece.end());
  }
  out.resize(size);
  return out;
}

Bytes read_file(const std::string &path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  return Bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

Bytes kernel_like(const std::vector<Bytes> &code_pieces, size_t size) {
  Random r{17};
  Bytes out;
  uint32_t copy = 0;
  while (out.size() < size) {
    // Drops up to three bytes of text (4099 becomes 4096) so that code starts on a word boundary,
    // as the scan below expects.
    size_t start = out.size() & ~size_t{3};
    out.resize(start);
    const Bytes &code = code_pieces[copy % code_pieces.size()];
    out.insert(out.end(), code.begin(), code.end());
    // With four pieces, copies 0 to 3 are round 0 and stay unchanged; copies 4 to 7 are round 1.
    uint32_t round = copy / static_cast<uint32_t>(code_pieces.size());
    for (size_t i = start; round != 0 && i + 4 <= out.size(); i += 4) {
      // 0xeb is the top byte of a little-endian unconditional BL; the low offset byte wraps at 256
      // without a carry.
      if (out[i + 3] == 0xeb && r.next() % 4 == 0) out[i] = static_cast<uint8_t>(out[i] + round);
    }
    Bytes words = text(4096 + r.next() % 65536, copy);
    out.insert(out.end(), words.begin(), words.end());
    ++copy;
  }
  out.resize(size);
  return out;
}
