// Streams made by the reference encoder (xz-utils) over many settings,
// decoded by this decoder in one call and by liblzma; both must give back
// the input byte for byte.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "tests/xz/corpus_files.h"
#include "tests/xz/single_call.h"
#include "tests/xz/xz_tool.h"

namespace {

// One set of xz arguments and the input to compress with them. The input is held as a function, so
// listing the cases builds no data; the test body calls it.
struct Case {
  // Null in the preset cases, whose name case_name derives from the first argument.
  const char *name;
  std::function<const Bytes &()> input;
  std::vector<std::string> args;
};

const Bytes &empty_input() {
  static const Bytes b;
  return b;
}
// Shorter than one Arm instruction, so the Arm filter finds no whole word to convert.
const Bytes &one_byte() {
  static const Bytes b = {0x5a};
  return b;
}
const Bytes &text_input() {
  static const Bytes b = text(200 * 1024, 1);
  return b;
}
// Does not compress, which makes the encoder fall back to LZMA2's uncompressed chunks.
const Bytes &random_input() {
  static const Bytes b = random_bytes(100 * 1024, 2);
  return b;
}
const Bytes &runs_input() {
  static const Bytes b = long_runs();
  return b;
}
// The content repeats at a distance of 8192 bytes: within reach of the preset 6 dictionary, but
// not of the 4 KiB one that another case sets.
const Bytes &matches_input() {
  static const Bytes b = long_matches(2 << 20);
  return b;
}

// Names must be unique and made of letters, digits and underscores, since gtest uses them as test
// name suffixes.
std::vector<Case> cases() {
  std::vector<Case> c = {
      {"empty", empty_input, {"-6", "-C", "crc32"}},
      {"empty_no_check", empty_input, {"-0", "-C", "none"}},
      {"one_byte", one_byte, {"-6", "-C", "crc32"}},
      {"one_byte_arm", one_byte, {"--arm", "--lzma2=preset=6", "-C", "none"}},
      {"text", text_input, {"-6", "-C", "crc32"}},
      {"random", random_input, {"-6", "-C", "crc32"}},
      {"random_no_check", random_input, {"-1", "-C", "none"}},
      {"arm_library", arm_library, {"-6", "-C", "crc32"}},
      {"arm_library_arm_filter", arm_library, {"--arm", "--lzma2=preset=6", "-C", "crc32"}},
      {"arm_runtime_arm_filter_9e",
       arm_runtime,
       {"--arm", "--lzma2=preset=9e", "-C", "crc32"}},
      {"arm_runtime_no_filter", arm_runtime, {"-9", "-C", "crc32"}},
      {"long_runs", runs_input, {"-6", "-C", "crc32"}},
      {"long_matches_nice_273", matches_input, {"--lzma2=preset=6,nice=273", "-C", "crc32"}},
      {"literal_context_lc0_lp4_pb4",
       mixed_input,
       {"--lzma2=preset=6,lc=0,lp=4,pb=4", "-C", "crc32"}},
      {"literal_context_lc4_lp0_pb0",
       mixed_input,
       {"--lzma2=preset=6,lc=4,lp=0,pb=0", "-C", "crc32"}},
      {"dict_4KiB", matches_input, {"--lzma2=preset=6,dict=4KiB", "-C", "crc32"}},
      {"dict_64KiB_arm", arm_runtime, {"--arm", "--lzma2=preset=6,dict=64KiB", "-C", "crc32"}},
      {"dict_1MiB_hc4", mixed_input, {"--lzma2=preset=3,dict=1MiB,mf=hc4", "-C", "crc32"}},
      {"blocks_without_sizes",
       mixed_input,
       {"-6", "--block-size=100KiB", "-T1", "-C", "crc32"}},
      {"blocks_with_sizes_arm",
       mixed_input,
       {"--arm", "--lzma2=preset=6", "--block-size=150001", "-T2", "-C", "crc32"}},
      {"blocks_unaligned_no_check",
       text_input,
       {"-2", "--block-size=9999", "-T1", "-C", "none"}},
      {"big_arm_dict_32MiB",
       big_input,
       {"--arm", "--lzma2=preset=6,dict=32MiB", "-T1", "-C", "crc32"}},
      {"big_dict_64MiB_blocks",
       big_input,
       {"--lzma2=preset=1,dict=64MiB", "--block-size=5MiB", "-T4", "-C", "crc32"}},
  };
  // Adds twenty cases, each level plain and extreme. Odd levels carry a CRC32 and even ones no
  // check: level 3 gives "-3" and "-3e", both with crc32.
  for (int preset = 0; preset <= 9; ++preset) {
    for (bool extreme : {false, true}) {
      std::string level = "-" + std::to_string(preset) + (extreme ? "e" : "");
      c.push_back({nullptr, mixed_input, {level, "-C", preset % 2 ? "crc32" : "none"}});
    }
  }
  return c;
}

// Without a name, the first argument loses its dash: "-3e" becomes "preset_3e".
std::string case_name(const testing::TestParamInfo<Case> &info) {
  if (info.param.name) return info.param.name;
  std::string name = "preset_" + info.param.args[0].substr(1);
  return name;
}

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of Case; a
// failure then shows the xz arguments instead of the raw bytes of the struct.
void PrintTo(const Case &c, std::ostream *os) {
  for (const auto &arg : c.args) *os << arg << ' ';
}

class Differential : public testing::TestWithParam<Case> {};

TEST_P(Differential, DecodesLikeLiblzma) {
  const Bytes &input = GetParam().input();
  Bytes stream = xz_compress(input, GetParam().args);
  // Even an empty input gives a stream with header and footer, so no bytes here means there is
  // nothing to test.
  ASSERT_FALSE(stream.empty());

  // liblzma goes first and its checks end the test on failure, so a bad stream is not blamed on
  // this decoder.
  Bytes reference;
  ASSERT_TRUE(liblzma_decode(stream, reference));
  ASSERT_TRUE(reference == input);

  // With an output buffer of exactly the input's size, the decoder must still get through the
  // index and footer after the last byte is written, and consume the whole stream.
  SingleCallResult exact = decode_single_call(stream, input.size());
  ASSERT_EQ(exact.ret, XZ_STREAM_END);
  EXPECT_EQ(exact.in_pos, stream.size());
  EXPECT_EQ(exact.out_pos, input.size());
  EXPECT_TRUE(exact.out == input) << "output differs";

  // With 1000 bytes to spare, the end must come from the stream and not from a full buffer, so
  // out_pos stops at the input's size.
  SingleCallResult roomy = decode_single_call(stream, input.size() + 1000);
  EXPECT_EQ(roomy.ret, XZ_STREAM_END);
  EXPECT_EQ(roomy.out_pos, input.size());

  // For an empty input, size() - 1 would wrap round to the largest size_t. For one_byte the buffer
  // has no room at all.
  if (!input.empty()) {
    EXPECT_EQ(decode_single_call(stream, input.size() - 1).ret, XZ_BUF_ERROR);
  }
}

INSTANTIATE_TEST_SUITE_P(XzUtils, Differential, testing::ValuesIn(cases()), case_name);

} // namespace
