// LZMA2 data (as liblzma's raw encoder makes it) taken apart into its
// chunks, so that tests can join, reframe or damage them and put them back
// together.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

using Bytes = std::vector<uint8_t>;

struct Lzma2Chunk {
  // Stored chunks: 1 (dictionary reset) or 2; LZMA chunks: 0x80 and up, of
  // which only the reset bits (0xe0) are kept here: the size bits are
  // written from unpacked when the chunk is serialised.
  uint8_t control;
  uint32_t unpacked; // LZMA chunks; a stored chunk's size is data.size()
  bool has_properties;
  uint8_t properties;
  Bytes data; // the stored bytes, or the packed LZMA data
};

// The chunks of LZMA2 data up to its end byte, which is not kept; aborts
// when the data is not well framed.
std::vector<Lzma2Chunk> lzma2_chunks(const Bytes &data);
// The chunks framed again, with their sizes from the fields above, and the
// end byte.
Bytes lzma2_join(const std::vector<Lzma2Chunk> &chunks);
