/*
 * Parses LZMA2 chunk framing into structs and writes it back, so that unchanged chunks give the
 * same bytes again. The compressed payload is carried along without being decoded.
 */
#include "tests/xz/lzma2_chunks.h"

#include <stdexcept>

namespace {

void fail(const char *what) { throw std::runtime_error(what); }

} // namespace

std::vector<Lzma2Chunk> lzma2_chunks(const Bytes &data) {
  std::vector<Lzma2Chunk> chunks;
  size_t p = 0;
  auto need = [&](size_t n) {
    // p never passes data.size(), so the subtraction cannot wrap.
    if (data.size() - p < n) fail("LZMA2 data ends inside a chunk");
  };
  for (;;) {
    need(1);
    uint8_t control = data[p++];
    if (control == 0) break;
    Lzma2Chunk chunk{};
    size_t size;
    if (control < 0x80) {
      if (control > 2) fail("not a stored chunk");
      need(2);
      size = (size_t{data[p]} << 8 | data[p + 1]) + 1;
      p += 2;
      chunk.control = control;
    } else {
      need(4);
      chunk.control = control & 0xe0;
      // Sizes are stored minus one, with the top five bits of this one in the control byte:
      // control 0xe1, then 0x00 0x00, gives 0x10000 + 1 = 65537.
      chunk.unpacked = ((uint32_t{control} & 0x1f) << 16 | uint32_t{data[p]} << 8 | data[p + 1]) + 1;
      size = (size_t{data[p + 2]} << 8 | data[p + 3]) + 1;
      p += 4;
      if (control >= 0xc0) {
        need(1);
        chunk.has_properties = true;
        chunk.properties = data[p++];
      }
    }
    need(size);
    chunk.data.assign(data.begin() + p, data.begin() + p + size);
    p += size;
    chunks.push_back(chunk);
  }
  if (p != data.size()) fail("bytes behind the LZMA2 end byte");
  return chunks;
}

Bytes lzma2_join(const std::vector<Lzma2Chunk> &chunks) {
  Bytes out;
  for (const Lzma2Chunk &c : chunks) {
    // The size field has 16 bits, so data must hold 1 to 65536 bytes.
    size_t size = c.data.size() - 1;
    if (c.control < 0x80) {
      out.push_back(c.control);
    } else {
      uint32_t unpacked = c.unpacked - 1;
      // The OR needs the low five bits of control clear and unpacked at most 2^21.
      out.push_back(static_cast<uint8_t>(c.control | unpacked >> 16));
      out.push_back(static_cast<uint8_t>(unpacked >> 8));
      out.push_back(static_cast<uint8_t>(unpacked));
    }
    out.push_back(static_cast<uint8_t>(size >> 8));
    out.push_back(static_cast<uint8_t>(size));
    if (c.has_properties) out.push_back(c.properties);
    out.insert(out.end(), c.data.begin(), c.data.end());
  }
  out.push_back(0);
  return out;
}
