/*
 * Checks how decompress_payload drives its decoder and turns the decoder's result into a return
 * value and a message. A scripted decoder stands in for the real one and logs its calls in a
 * global object, which each test resets first. The error callback writes to the same log, so one
 * comparison covers the order of decoder calls and report.
 */
#include "decompress/decompress_payload.h"

#include <gtest/gtest.h>

#include "tests/decompress/scripted_decoder.h"

namespace {

using Calls = std::vector<std::string>;

// The prefix keeps a report distinct from the decoder's own entries.
void record_message(const char *message) { scripted_decoder.calls.push_back(std::string("report: ") + message); }

struct ResultCase {
  int result;
  const char *message;  // null: success
};

void PrintTo(const ResultCase &c, std::ostream *os) { *os << "decoder result " << c.result; }

class DecoderResult : public testing::TestWithParam<ResultCase> {
 protected:
  void SetUp() override { scripted_decoder = ScriptedDecoder{}; }
};

TEST_P(DecoderResult, IsReportedAfterTheDecoderIsTornDown) {
  const ResultCase &c = GetParam();
  scripted_decoder.run_result = c.result;
  const uint8_t input[8] = {};
  uint8_t output[4];
  const int32_t returned = decompress_payload(input, sizeof input, output, 0x1234, record_message);

  Calls expected = {"crc32_init", "init", "run", "end"};
  // The report comes after "end", when the decoder has already been released.
  if (c.message != nullptr) expected.push_back(std::string("report: ") + c.message);
  EXPECT_EQ(scripted_decoder.calls, expected);
  EXPECT_EQ(returned, c.message != nullptr ? -1 : 0);
}

const char kMemory[] = "XZ decompressor ran out of memory";
const char kCorrupt[] = "XZ-compressed data is corrupt";
const char kBug[] = "Bug in the XZ decompressor";

// XZ_OK counts as a failure here, because a single call has to finish the stream. The bare numbers
// 9 and 15 check that a result without a message of its own falls back to the bug text.
INSTANTIATE_TEST_SUITE_P(
    EveryResult, DecoderResult,
    testing::Values(ResultCase{XZ_STREAM_END, nullptr}, ResultCase{XZ_OK, kBug}, ResultCase{XZ_UNSUPPORTED_CHECK, kBug},
                    ResultCase{XZ_MEM_ERROR, kMemory}, ResultCase{XZ_MEMLIMIT_ERROR, kBug},
                    ResultCase{XZ_FORMAT_ERROR, "Input is not in the XZ format (wrong magic bytes)"},
                    ResultCase{XZ_OPTIONS_ERROR,
                               "Input was encoded with settings that are not supported by this XZ decoder"},
                    ResultCase{XZ_DATA_ERROR, kCorrupt}, ResultCase{XZ_BUF_ERROR, kCorrupt}, ResultCase{9, kBug},
                    ResultCase{15, kBug}));

TEST(DecompressPayload, HandsTheDecoderOneSingleCallBufferOverTheWholeInput) {
  scripted_decoder = ScriptedDecoder{};
  const uint8_t input[16] = {};
  uint8_t output[4];
  // The length 13 is below the array's 16 bytes, so in_size can only match if it comes from the
  // argument.
  ASSERT_EQ(decompress_payload(input, 13, output, 0xffffffff, record_message), 0);
  EXPECT_EQ(scripted_decoder.mode_seen, XZ_SINGLE);
  EXPECT_EQ(scripted_decoder.dict_max_seen, 0u);
  const xz_buf &b = scripted_decoder.buffer_seen;
  EXPECT_EQ(b.in, input);
  EXPECT_EQ(b.in_pos, 0u);
  EXPECT_EQ(b.in_size, 13u);
  EXPECT_EQ(b.out, output);
  EXPECT_EQ(b.out_pos, 0u);
  EXPECT_EQ(b.out_size, 0xffffffffu);
}

TEST(DecompressPayload, ReportsADecoderThatCannotBeSetUpAsOutOfMemory) {
  scripted_decoder = ScriptedDecoder{};
  scripted_decoder.init_fails = true;
  const uint8_t input[8] = {};
  uint8_t output[4];
  EXPECT_EQ(decompress_payload(input, sizeof input, output, 4, record_message), -1);
  // A failed init leaves no decoder, hence neither "run" nor "end".
  EXPECT_EQ(scripted_decoder.calls, (Calls{"crc32_init", "init", std::string("report: ") + kMemory}));
}

}  // namespace
