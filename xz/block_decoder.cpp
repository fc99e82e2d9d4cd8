/*
 * Decodes one block from the input cursor straight into out. The header's CRC is checked before
 * its fields are parsed; LZMA2 then writes the output, and once the sizes agree the bytes are
 * filtered and compared with the stored check, if there is one. Both positions stay advanced on a
 * later failure, while records_crc and block_count change only after everything has matched.
 */
#include "xz/block_decoder.h"

#include "xz/arm_branch_filter.h"
#include "xz/block_output_pass.h"
#include "xz/crc32.h"
#include "xz/index_record.h"

namespace {

constexpr uint64_t kFilterArm = 0x07;
constexpr uint64_t kFilterLzma2 = 0x21;
constexpr uint8_t kFlagFilterCount = 0x03;
constexpr uint8_t kFlagsReserved = 0x3c;
constexpr uint8_t kFlagCompressedSize = 0x40;
constexpr uint8_t kFlagUncompressedSize = 0x80;
// Cannot collide with a size from the header, since read_vli yields at most 63 bits.
constexpr uint64_t kSizeAbsent = ~uint64_t{0};

struct BlockHeader {
  uint64_t compressed_size;
  uint64_t uncompressed_size;
  uint32_t dict_size;
  bool arm;
};

// Parses the header's fields after its CRC has been checked. Supported
// chains: LZMA2 alone, or the Arm filter without properties and LZMA2.
xz_ret parse_header(const uint8_t *header, size_t size, BlockHeader &block) {
  uint8_t flags = header[1];
  if (flags & kFlagsReserved) {
    return XZ_OPTIONS_ERROR;
  }
  // Starts after the size and flags bytes and stops before the CRC, so left() counts only fields
  // and padding.
  InputCursor fields{header, 2, size - 4};
  block.compressed_size = kSizeAbsent;
  block.uncompressed_size = kSizeAbsent;
  if ((flags & kFlagCompressedSize) && !fields.read_vli(block.compressed_size)) {
    return XZ_DATA_ERROR;
  }
  if ((flags & kFlagUncompressedSize) && !fields.read_vli(block.uncompressed_size)) {
    return XZ_DATA_ERROR;
  }
  unsigned filters = (flags & kFlagFilterCount) + 1u;
  if (filters > 2) {
    return XZ_OPTIONS_ERROR;
  }
  block.arm = false;
  for (unsigned i = 0; i < filters; ++i) {
    uint64_t id;
    uint64_t properties_size;
    // Compared in 64 bits before the cast below, so a huge size cannot be cut to a small one where
    // size_t has 32 bits.
    if (!fields.read_vli(id) || !fields.read_vli(properties_size) ||
        properties_size > fields.left()) {
      return XZ_DATA_ERROR;
    }
    const uint8_t *properties = fields.here();
    fields.pos += static_cast<size_t>(properties_size);
    bool last = i + 1 == filters;
    // An accepted chain ends in LZMA2, so dict_size is set whenever XZ_OK is returned; a lone
    // filter counts as the last and cannot be Arm.
    if (!last && id == kFilterArm && properties_size == 0) {
      block.arm = true;
    } else if (last && id == kFilterLzma2 && properties_size == 1) {
      if (!lzma2_dictionary_size(properties[0], block.dict_size)) {
        return XZ_OPTIONS_ERROR;
      }
    } else {
      return XZ_OPTIONS_ERROR;
    }
  }
  // Header padding is reserved for later formats.
  for (; fields.left() != 0; ++fields.pos) {
    if (*fields.here() != 0) {
      return XZ_OPTIONS_ERROR;
    }
  }
  return XZ_OK;
}

} // namespace

xz_ret decode_block(xz_dec &s, InputCursor &in, uint8_t *out, size_t &out_pos, size_t out_size) {
  const size_t block_start = in.pos;
  // A size byte of 2 gives 12 bytes: 8 under the CRC and 4 holding it. A nonzero byte means at
  // least 8, so header[1] exists.
  const size_t header_size = (size_t{*in.here()} + 1) * 4;
  if (header_size > in.left()) {
    return XZ_DATA_ERROR;
  }
  const uint8_t *header = in.here();
  if (crc32_update(0, header, header_size - 4) != load_le32(header + header_size - 4)) {
    return XZ_DATA_ERROR;
  }
  BlockHeader block;
  xz_ret ret = parse_header(header, header_size, block);
  if (ret != XZ_OK) {
    return ret;
  }
  in.pos += header_size;
  s.branch_filter->arm = block.arm;

  const size_t data_start = in.pos;
  const size_t out_start = out_pos;
  lzma2_begin(*s.lzma2, block.dict_size);
  ret = lzma2_decode(*s.lzma2, in, out, out_pos, out_size);
  if (ret != XZ_OK) {
    return ret;
  }
  const size_t compressed_size = in.pos - data_start;
  const size_t uncompressed_size = out_pos - out_start;
  if ((block.compressed_size != kSizeAbsent && block.compressed_size != compressed_size) ||
      (block.uncompressed_size != kSizeAbsent && block.uncompressed_size != uncompressed_size)) {
    return XZ_DATA_ERROR;
  }
  // The LZMA2 decoder needed the unfiltered bytes as its dictionary until
  // the block's end; only now can the branch filter run over them, in the
  // same pass as the check.
  uint8_t *block_out = out + out_start;
  uint32_t crc = 0;
  if (s.check_size != 0) {
    crc = filter_and_crc32(block_out, uncompressed_size, s.branch_filter->arm);
  } else if (s.branch_filter->arm) {
    arm_branch_decode(block_out, uncompressed_size);
  }

  // Padding to a multiple of four, then the check.
  while ((in.pos - block_start) % 4 != 0) {
    // Counted from the block's start: 12 header bytes and 21 of data need 3 zero bytes to reach
    // 36.
    if (in.left() == 0 || *in.here() != 0) {
      return XZ_DATA_ERROR;
    }
    ++in.pos;
  }
  if (in.left() < s.check_size) {
    return XZ_DATA_ERROR;
  }
  if (s.check_size != 0 && crc != load_le32(in.here())) {
    return XZ_DATA_ERROR;
  }
  in.pos += s.check_size;

  // Leaves the padding out: with a 4-byte check, that block counts 12 + 21 + 4 = 37, not 40.
  const uint64_t unpadded_size = header_size + compressed_size + s.check_size;
  s.records_crc = tally_record(s.records_crc, unpadded_size, uncompressed_size);
  ++s.block_count;
  return XZ_OK;
}
