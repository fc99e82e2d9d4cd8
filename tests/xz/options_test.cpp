// Settings this decoder does not support are reported as such, and the
// decoder's heap use: three blocks in a fixed order, all released again.
#include <gtest/gtest.h>

#include "tests/xz/corpus_files.h"
#include "tests/xz/single_call.h"
#include "tests/xz/stream_edit.h"
#include "tests/xz/test_heap.h"
#include "tests/xz/xz_tool.h"

namespace {

const Bytes &sample_input() {
  static const Bytes b = text(5000, 4);
  return b;
}

// The name becomes part of the gtest test name, so it must be unique and hold only letters, digits
// and underscores.
struct UnsupportedCase {
  const char *name;
  std::vector<std::string> args;
};

class Unsupported : public testing::TestWithParam<UnsupportedCase> {};

TEST_P(Unsupported, IsAnOptionsError) {
  Bytes stream = xz_compress(sample_input(), GetParam().args);
  ASSERT_FALSE(stream.empty());
  EXPECT_EQ(decode_single_call(stream, sample_input().size()).ret, XZ_OPTIONS_ERROR);
}

// The filter cases ask for CRC-32, which the tests below decode, so only the filter chain can
// cause the refusal.
INSTANTIATE_TEST_SUITE_P(
    XzUtils, Unsupported,
    testing::Values(UnsupportedCase{"check_crc64", {"-6", "-C", "crc64"}},
                    UnsupportedCase{"check_sha256", {"-6", "-C", "sha256"}},
                    UnsupportedCase{"x86_filter", {"--x86", "--lzma2", "-C", "crc32"}},
                    UnsupportedCase{"delta_filter", {"--delta", "--lzma2", "-C", "crc32"}},
                    UnsupportedCase{"arm_start_offset", {"--arm=start=16", "--lzma2", "-C", "crc32"}},
                    UnsupportedCase{"three_filters", {"--delta", "--arm", "--lzma2", "-C", "crc32"}}),
    [](const testing::TestParamInfo<UnsupportedCase> &info) { return info.param.name; });

// LZMA2 alone: the block header is size, flags, filter 0x21, 1, dictionary.
Bytes lzma2_stream() { return xz_compress(sample_input(), {"-6", "-C", "crc32"}); }

TEST(Properties, DictionaryPropertyAbove40) {
  Bytes stream = lzma2_stream();
  size_t header = first_block_header_size(stream);
  // Checks that no optional size fields come before the filter, which would move its dictionary
  // byte away from offset 4.
  ASSERT_EQ(stream[kFirstBlockHeader + 2], 0x21);
  size_t crc_at = kFirstBlockHeader + header - 4;
  stream[kFirstBlockHeader + 4] = 40; // the largest dictionary: still fine
  // The header's CRC covers all but its last 4 bytes and must match again, or the header would be
  // refused for its CRC and not for the property. A 12-byte header gives crc_at 20, over bytes 12
  // to 19.
  reseal(stream, kFirstBlockHeader, crc_at, crc_at);
  EXPECT_EQ(decode_single_call(stream, sample_input().size()).ret, XZ_STREAM_END);
  stream[kFirstBlockHeader + 4] = 41;
  reseal(stream, kFirstBlockHeader, crc_at, crc_at);
  EXPECT_EQ(decode_single_call(stream, sample_input().size()).ret, XZ_OPTIONS_ERROR);
}

TEST(Properties, LiteralBitsAbove4) {
  Bytes stream = lzma2_stream();
  size_t chunk = kFirstBlockHeader + first_block_header_size(stream);
  // A control byte from 0xe0 up says the chunk carries new properties, placed after that byte and
  // two 2-byte sizes, hence offset 5.
  ASSERT_GE(stream[chunk], 0xe0);
  const size_t properties = chunk + 5;
  // 103, a valid encoding whose lc + lp is 5. The header's CRC does not cover chunk data, so
  // nothing is resealed.
  stream[properties] = (2 * 5 + 1) * 9 + 4; // pb 2, lp 1, lc 4
  EXPECT_EQ(decode_single_call(stream, sample_input().size()).ret, XZ_OPTIONS_ERROR);
  // 9 * 5 * 5 combinations make 224 the last valid value.
  stream[properties] = 225; // beyond every lc, lp, pb
  EXPECT_EQ(decode_single_call(stream, sample_input().size()).ret, XZ_DATA_ERROR);
}

TEST(Heap, ThreeBlocksInOrderAllReleased) {
  Bytes stream = xz_compress(sample_input(), {"--arm", "--lzma2=preset=6", "-C", "crc32"});
  test_heap::reset();
  SingleCallResult r = decode_single_call(stream, sample_input().size());
  EXPECT_EQ(r.ret, XZ_STREAM_END);
  EXPECT_EQ(test_heap::requests(), (std::vector<int>{1208, 56, 28456}));
  // 1208 + 56 + 28456: the peak equals the sum, so all three blocks are held at once.
  EXPECT_EQ(test_heap::peak_bytes(), 29720u);
  EXPECT_LE(test_heap::peak_bytes(), 32u * 1024);
  EXPECT_EQ(test_heap::live_blocks(), 0u);
}

TEST(Heap, FailedAllocationReleasesWhatWasTaken) {
  for (int failing = 1; failing <= 3; ++failing) {
    test_heap::reset(failing);
    EXPECT_EQ(xz_dec_init(XZ_SINGLE, 0), nullptr) << failing;
    // The failing request is recorded too and none follows it: with 2 failing, one block was
    // granted and must be released.
    EXPECT_EQ(test_heap::requests().size(), static_cast<size_t>(failing));
    EXPECT_EQ(test_heap::live_blocks(), 0u) << failing;
  }
  test_heap::reset();
  EXPECT_EQ(xz_dec_init(static_cast<xz_mode>(1), 0), nullptr);
  EXPECT_TRUE(test_heap::requests().empty());
  // heap_free aborts on a null pointer, so null must not get that far.
  xz_dec_end(nullptr);
  EXPECT_EQ(test_heap::live_blocks(), 0u);
}

} // namespace
