// Damaged, truncated and unusual streams: every failure is reported with
// the right code, never as success with wrong output, and nothing outside
// the buffers or behind the stream is touched.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string.h>

#include "tests/xz/corpus_files.h"
#include "tests/xz/single_call.h"
#include "tests/xz/stream_edit.h"
#include "tests/xz/xz_tool.h"

namespace {

struct Sample {
  Bytes input;
  Bytes stream;
};

// Small streams with every structure: Arm filter, several blocks with and
// without size fields, block padding, CRC32 checks.
const std::vector<Sample> &samples() {
  static const std::vector<Sample> s = [] {
    Bytes code(arm_library().begin(), arm_library().begin() + 2500);
    Bytes words = text(3001, 9);
    std::vector<Sample> v;
    v.push_back({code, xz_compress(code, {"--arm", "--lzma2=preset=6", "-C", "crc32"})});
    v.push_back({words, xz_compress(words, {"-6", "--block-size=1000", "-T2", "-C", "crc32"})});
    v.push_back({words, xz_compress(words, {"-0", "--block-size=1501", "-T1", "-C", "crc32"})});
    return v;
  }();
  return s;
}

TEST(Corruption, EveryTruncationIsDataError) {
  for (const Sample &sample : samples()) {
    for (size_t length = 0; length < sample.stream.size(); ++length) {
      // A copy of exactly the prefix, so that ASan catches any read past it.
      Bytes prefix(sample.stream.begin(), sample.stream.begin() + length);
      ASSERT_EQ(decode_single_call(prefix, sample.input.size()).ret, XZ_DATA_ERROR)
          << "truncated to " << length << " of " << sample.stream.size();
    }
  }
}

TEST(Corruption, NoBitFlipDecodesToWrongOutput) {
  for (const Sample &sample : samples()) {
    size_t errors = 0;
    for (size_t bit = 0; bit < sample.stream.size() * 8; ++bit) {
      Bytes damaged = sample.stream;
      damaged[bit / 8] ^= static_cast<uint8_t>(1u << (bit % 8));
      SingleCallResult r = decode_single_call(damaged, sample.input.size());
      if (r.ret == XZ_STREAM_END) {
        ASSERT_TRUE(r.out == sample.input) << "bit " << bit << " gave wrong output";
      } else {
        ASSERT_TRUE(r.ret == XZ_DATA_ERROR || r.ret == XZ_OPTIONS_ERROR ||
                    r.ret == XZ_FORMAT_ERROR || r.ret == XZ_BUF_ERROR)
            << "bit " << bit << ": " << r.ret;
        ++errors;
      }
    }
    // Only a flip in the padding of a block header's last bytes could be
    // harmless; nearly every flip must be caught.
    EXPECT_GT(errors, sample.stream.size() * 8 * 99 / 100);
  }
}

TEST(Corruption, MagicAndFlags) {
  const Sample &sample = samples()[0];
  Bytes bad_magic = sample.stream;
  bad_magic[1] ^= 0x20;
  EXPECT_EQ(decode_single_call(bad_magic, sample.input.size()).ret, XZ_FORMAT_ERROR);
  EXPECT_EQ(decode_single_call(Bytes{0x50, 0x4b}, 100).ret, XZ_FORMAT_ERROR);

  Bytes reserved_flags = sample.stream;
  reserved_flags[6] = 0x01;
  reseal(reserved_flags, 6, 8, 8);
  EXPECT_EQ(decode_single_call(reserved_flags, sample.input.size()).ret, XZ_OPTIONS_ERROR);

  Bytes footer_flags = sample.stream;
  footer_flags[footer_flags.size() - 3] = 0x00; // check type None in the footer only
  size_t footer = footer_flags.size() - 12;
  reseal(footer_flags, footer + 4, footer + 10, footer);
  EXPECT_EQ(decode_single_call(footer_flags, sample.input.size()).ret, XZ_DATA_ERROR);
}

TEST(Corruption, IndexMustMatchTheBlocks) {
  for (const Sample &sample : samples()) {
    size_t index = index_offset(sample.stream);
    // The first record's uncompressed size (after indicator, count and the
    // unpadded size, all one- or two-byte numbers here).
    Bytes wrong_size = sample.stream;
    size_t p = index + 1;
    while (wrong_size[p] & 0x80) ++p; // count
    ++p;
    while (wrong_size[p] & 0x80) ++p; // unpadded size
    ++p;
    wrong_size[p] ^= 0x01;
    size_t crc_at = sample.stream.size() - 12 - 4;
    reseal(wrong_size, index, crc_at, crc_at);
    EXPECT_EQ(decode_single_call(wrong_size, sample.input.size()).ret, XZ_DATA_ERROR);

    Bytes wrong_count = sample.stream;
    wrong_count[index + 1] ^= 0x01;
    reseal(wrong_count, index, crc_at, crc_at);
    EXPECT_EQ(decode_single_call(wrong_count, sample.input.size()).ret, XZ_DATA_ERROR);
  }
}

TEST(Corruption, BlockSizeFieldsAreVerified) {
  // Made with -T2, so the block headers carry both sizes.
  const Sample &sample = samples()[1];
  size_t header_size = first_block_header_size(sample.stream);
  ASSERT_TRUE(sample.stream[kFirstBlockHeader + 1] & 0xc0) << "no size fields";
  for (size_t field = 0; field < 2; ++field) {
    Bytes damaged = sample.stream;
    size_t p = kFirstBlockHeader + 2;
    if (field == 1) {
      while (damaged[p] & 0x80) ++p;
      ++p;
    }
    damaged[p] ^= 0x04;
    size_t crc_at = kFirstBlockHeader + header_size - 4;
    reseal(damaged, kFirstBlockHeader, crc_at, crc_at);
    EXPECT_EQ(decode_single_call(damaged, sample.input.size()).ret, XZ_DATA_ERROR) << field;
  }
}

TEST(Corruption, OutputSpace) {
  const Sample &sample = samples()[1];
  EXPECT_EQ(decode_single_call(sample.stream, 0).ret, XZ_BUF_ERROR);
  EXPECT_EQ(decode_single_call(sample.stream, sample.input.size() - 1).ret, XZ_BUF_ERROR);
  SingleCallResult exact = decode_single_call(sample.stream, sample.input.size());
  EXPECT_EQ(exact.ret, XZ_STREAM_END);
  EXPECT_TRUE(exact.out == sample.input);
}

// The stream ends at a page boundary with an inaccessible page behind it,
// and the input claims four more bytes (the image's size word): decoding
// succeeds only if nothing behind the footer is read.
TEST(Corruption, NothingBehindTheFooterIsRead) {
  const Sample &sample = samples()[0];
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  size_t span = (sample.stream.size() + page - 1) / page * page;
  auto *base = static_cast<uint8_t *>(
      mmap(nullptr, span + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(base, MAP_FAILED);
  ASSERT_EQ(mprotect(base + span, page, PROT_NONE), 0);
  uint8_t *stream = base + span - sample.stream.size();
  memcpy(stream, sample.stream.data(), sample.stream.size());
  SingleCallResult r = decode_single_call(stream, sample.stream.size() + 4, sample.input.size());
  EXPECT_EQ(r.ret, XZ_STREAM_END);
  EXPECT_EQ(r.in_pos, sample.stream.size());
  EXPECT_TRUE(r.out == sample.input);
  munmap(base, span + page);
}

TEST(Corruption, StartsAtTheGivenPositions) {
  const Sample &sample = samples()[2];
  Bytes input(5, 0xee);
  input.insert(input.end(), sample.stream.begin(), sample.stream.end());
  Bytes out(3 + sample.input.size(), 0xdd);
  xz_crc32_init();
  xz_dec *state = xz_dec_init(XZ_SINGLE, 0);
  ASSERT_NE(state, nullptr);
  xz_buf b = {input.data(), 5, input.size(), out.data(), 3, out.size()};
  EXPECT_EQ(xz_dec_run(state, &b), XZ_STREAM_END);
  xz_dec_end(state);
  EXPECT_EQ(b.in_pos, input.size());
  EXPECT_EQ(b.out_pos, out.size());
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 3), Bytes(3, 0xdd));
  EXPECT_TRUE(Bytes(out.begin() + 3, out.end()) == sample.input);
}

} // namespace
