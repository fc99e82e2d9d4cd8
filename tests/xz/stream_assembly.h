// .xz streams put together around given LZMA2 data, with liblzma's own
// encoders of the block headers, the index and the stream header and
// footer, so that only the LZMA2 data (and what a caller changes on
// purpose) deviates from what xz would write.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "tests/xz/liblzma_encoders.h"

struct BlockPieces {
  Bytes lzma2;  // the block's LZMA2 data, end byte included
  Bytes output; // what it decodes to: the check and the index's size
  uint32_t dict_size = 64 * 1024; // as the header's LZMA2 filter gives it
  bool arm = false;
  bool sizes_in_header = false;
  uint8_t padding_byte = 0; // what the block padding is made of
};

Bytes assemble_stream(const std::vector<BlockPieces> &blocks, Check check);
