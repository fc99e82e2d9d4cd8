// The decoder's three heap blocks. Each structure must fit into the block
// size that xz.h announces; the heap contract is stated in those sizes.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "xz/lzma2_decoder.h"
#include "xz/xz.h"

// The filter chain of the block being decoded.
struct BranchFilterState {
  bool arm;
};

struct xz_dec {
  BranchFilterState *branch_filter;
  Lzma2State *lzma2;
  // Stream flags of the header, which the footer must repeat.
  uint8_t stream_flags[2];
  uint32_t check_size;
  // What the index must list: one record per block, each the minimal
  // variable-length encoding of (unpadded size, uncompressed size).
  size_t block_count;
  uint32_t records_crc;
};

static_assert(sizeof(xz_dec) <= XZ_DECODER_STATE_BYTES, "decoder state block too small");
static_assert(sizeof(BranchFilterState) <= XZ_BRANCH_FILTER_STATE_BYTES,
              "branch-filter block too small");
static_assert(sizeof(Lzma2State) <= XZ_LZMA2_STATE_BYTES, "LZMA2 state block too small");
