/*
 * Walks one .xz stream front to back on a shared cursor: header, blocks up to a zero byte, index,
 * footer. The order matters, since the index is checked against the block count and records CRC in
 * the decoder state, and the footer against the header's flags and the measured index size. The
 * first failure ends the walk.
 */
#include "xz/stream_decoder.h"

#include "xz/block_decoder.h"
#include "xz/crc32.h"
#include "xz/index_record.h"

namespace {

constexpr size_t kHeaderSize = 12;
constexpr size_t kFooterSize = 12;
constexpr uint8_t kHeaderMagic[6] = {0xfd, '7', 'z', 'X', 'Z', 0x00};
constexpr uint8_t kFooterMagic[2] = {'Y', 'Z'};
constexpr uint8_t kCheckNone = 0x00;
constexpr uint8_t kCheckCrc32 = 0x01;

xz_ret decode_stream_header(xz_dec &s, InputCursor &in) {
  const uint8_t *h = in.here();
  // Compares whatever bytes exist, so a short input that differs is XZ_FORMAT_ERROR, while a bare
  // prefix of the magic is XZ_DATA_ERROR.
  size_t available = in.left() < sizeof kHeaderMagic ? in.left() : sizeof kHeaderMagic;
  for (size_t i = 0; i < available; ++i) {
    if (h[i] != kHeaderMagic[i]) {
      return XZ_FORMAT_ERROR;
    }
  }
  if (in.left() < kHeaderSize) {
    return XZ_DATA_ERROR;
  }
  // Checked before the flags are interpreted, so damaged flags count as corruption, not as an
  // unsupported option.
  if (crc32_update(0, h + 6, 2) != load_le32(h + 8)) {
    return XZ_DATA_ERROR;
  }
  if (h[6] != 0 || (h[7] != kCheckNone && h[7] != kCheckCrc32)) {
    return XZ_OPTIONS_ERROR;
  }
  s.stream_flags[0] = h[6];
  s.stream_flags[1] = h[7];
  s.check_size = h[7] == kCheckCrc32 ? 4 : 0;
  in.pos += kHeaderSize;
  return XZ_OK;
}

// The cursor stands at the index indicator. Returns the index size.
xz_ret decode_index(const xz_dec &s, InputCursor &in, size_t &index_size) {
  const size_t start = in.pos++;
  uint64_t count;
  if (!in.read_vli(count) || count != s.block_count) {
    return XZ_DATA_ERROR;
  }
  uint32_t crc = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const size_t record_start = in.pos;
    uint64_t unpadded_size;
    uint64_t uncompressed_size;
    if (!in.read_vli(unpadded_size) || !in.read_vli(uncompressed_size)) {
      return XZ_DATA_ERROR;
    }
    // Chains the CRC over the raw record bytes, so the records can be compared as a whole with no
    // stored list.
    crc = crc32_update(crc, in.data + record_start, in.pos - record_start);
  }
  if (crc != s.records_crc) {
    return XZ_DATA_ERROR;
  }
  // Indicator, one-byte count and a 5-byte record make 7 bytes, so one zero byte pads to 8; the
  // CRC makes index_size 12.
  while ((in.pos - start) % 4 != 0) {
    if (in.left() == 0 || *in.here() != 0) {
      return XZ_DATA_ERROR;
    }
    ++in.pos;
  }
  if (in.left() < 4 ||
      crc32_update(0, in.data + start, in.pos - start) != load_le32(in.here())) {
    return XZ_DATA_ERROR;
  }
  in.pos += 4;
  index_size = in.pos - start;
  return XZ_OK;
}

xz_ret decode_stream_footer(const xz_dec &s, InputCursor &in, size_t index_size) {
  if (in.left() < kFooterSize) {
    return XZ_DATA_ERROR;
  }
  const uint8_t *f = in.here();
  // The stored size is in 4-byte units less one: 2 means 12 bytes. Widening first keeps 0xffffffff
  // + 1 from wrapping to 0.
  if (f[10] != kFooterMagic[0] || f[11] != kFooterMagic[1] ||
      crc32_update(0, f + 4, 6) != load_le32(f) ||
      (uint64_t{load_le32(f + 4)} + 1) * 4 != index_size || f[8] != s.stream_flags[0] ||
      f[9] != s.stream_flags[1]) {
    return XZ_DATA_ERROR;
  }
  in.pos += kFooterSize;
  return XZ_OK;
}

} // namespace

xz_ret decode_stream(xz_dec &s, InputCursor &in, uint8_t *out, size_t &out_pos, size_t out_size) {
  xz_ret ret = decode_stream_header(s, in);
  if (ret != XZ_OK) {
    return ret;
  }
  s.block_count = 0;
  s.records_crc = 0;
  for (;;) {
    if (in.left() == 0) {
      return XZ_DATA_ERROR;
    }
    // The zero byte stays unread, because decode_index includes it in the index size and CRC.
    if (*in.here() == 0) {
      break;
    }
    ret = decode_block(s, in, out, out_pos, out_size);
    if (ret != XZ_OK) {
      return ret;
    }
  }
  size_t index_size;
  ret = decode_index(s, in, index_size);
  if (ret != XZ_OK) {
    return ret;
  }
  ret = decode_stream_footer(s, in, index_size);
  return ret != XZ_OK ? ret : XZ_STREAM_END;
}
