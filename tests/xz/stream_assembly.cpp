/*
 * Builds a complete .xz stream in one growing buffer: stream header, then each block's header,
 * data, padding and optional CRC-32, then index and footer. Each block adds an index record as it
 * is written, and the same flags go into header and footer so that the two agree. A liblzma call
 * that fails throws.
 */
#include "tests/xz/stream_assembly.h"

#include <lzma.h>

#include <stdexcept>

namespace {

void require(bool ok, const char *what) {
  if (!ok) throw std::runtime_error(what);
}

} // namespace

Bytes assemble_stream(const std::vector<BlockPieces> &blocks, Check check_kind) {
  lzma_check check = check_kind == Check::crc32 ? LZMA_CHECK_CRC32 : LZMA_CHECK_NONE;
  lzma_stream_flags flags{};
  flags.version = 0;
  flags.check = check;
  Bytes out(LZMA_STREAM_HEADER_SIZE);
  require(lzma_stream_header_encode(&flags, out.data()) == LZMA_OK, "stream header");

  lzma_index *index = lzma_index_init(nullptr);
  require(index != nullptr, "lzma_index_init");
  for (const BlockPieces &piece : blocks) {
    lzma_options_lzma lzma{};
    lzma.dict_size = piece.dict_size;
    lzma_filter filters[3] = {{LZMA_FILTER_ARM, nullptr}, {LZMA_FILTER_LZMA2, &lzma},
                              {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_block block{};
    block.version = 0;
    block.check = check;
    // Starting one entry later drops the ARM filter; both chains end at the same terminator.
    block.filters = piece.arm ? filters : filters + 1;
    block.compressed_size = piece.sizes_in_header ? piece.lzma2.size() : LZMA_VLI_UNKNOWN;
    block.uncompressed_size = piece.sizes_in_header ? piece.output.size() : LZMA_VLI_UNKNOWN;
    require(lzma_block_header_size(&block) == LZMA_OK, "block header size");
    size_t header = out.size();
    out.resize(header + block.header_size);
    require(lzma_block_header_encode(&block, out.data() + header) == LZMA_OK, "block header");
    out.insert(out.end(), piece.lzma2.begin(), piece.lzma2.end());
    while ((out.size() - header) % 4 != 0) out.push_back(piece.padding_byte);
    if (check == LZMA_CHECK_CRC32) {
      // Taken from the given output, not from decoding the LZMA2 data, so the two agree only if
      // the caller's pieces do.
      uint32_t crc = lzma_crc32(piece.output.data(), piece.output.size(), 0);
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(crc >> (8 * i)));
    }
    // The header may have left the size unknown, but the index record needs it. A 12-byte header,
    // 100 data bytes and a CRC-32 give an unpadded size of 116.
    block.compressed_size = piece.lzma2.size();
    require(lzma_index_append(index, nullptr, lzma_block_unpadded_size(&block),
                              piece.output.size()) == LZMA_OK,
            "index record");
  }
  size_t at = out.size();
  out.resize(at + lzma_index_size(index));
  size_t index_pos = 0;
  require(lzma_index_buffer_encode(index, out.data() + at, &index_pos, out.size() - at) ==
              LZMA_OK,
          "index");
  // The footer points back over the index, so its size is read before the index is freed.
  flags.backward_size = lzma_index_size(index);
  lzma_index_end(index, nullptr);
  at = out.size();
  out.resize(at + LZMA_STREAM_HEADER_SIZE);
  require(lzma_stream_footer_encode(&flags, out.data() + at) == LZMA_OK, "stream footer");
  return out;
}
