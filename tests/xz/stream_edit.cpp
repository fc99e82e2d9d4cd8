/*
 * Finds structures in a stream held in memory and rewrites CRCs in place; sizes are trusted, so
 * the stream must be complete.
 */
#include "tests/xz/stream_edit.h"

#include <lzma.h>

size_t index_offset(const Bytes &stream) {
  size_t footer = stream.size() - 12;
  uint32_t backward = stream[footer + 4] | (stream[footer + 5] << 8) | (stream[footer + 6] << 16) |
                      (uint32_t{stream[footer + 7]} << 24);
  // The stored value counts 4-byte units less one: 1 means an 8-byte index.
  return footer - (size_t{backward} + 1) * 4;
}

void reseal(Bytes &stream, size_t start, size_t end, size_t crc_at) {
  uint32_t crc = lzma_crc32(stream.data() + start, end - start, 0);
  for (int i = 0; i < 4; ++i) stream[crc_at + i] = static_cast<uint8_t>(crc >> (8 * i));
}

size_t first_block_header_size(const Bytes &stream) {
  return (size_t{stream[kFirstBlockHeader]} + 1) * 4;
}
