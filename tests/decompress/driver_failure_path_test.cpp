// The driver's own failure branch, which only a decoding call that returns
// an error without halting can reach: here a stand-in for the decoding glue.
#include "decompress/decompress_kernel_image.h"

#include <gtest/gtest.h>

#include "decompress/decompress_payload.h"
#include "decompress/report_error.h"
#include "tests/decompress/captured_output.h"
#include "tests/decompress/test_payload.h"

namespace {

struct PayloadCall {
  const uint8_t *input;
  uint32_t length;
  uint8_t *output;
  uint32_t output_size;
  decompress_error_callback error;
};
std::vector<PayloadCall> payload_calls;
int32_t payload_result;

}  // namespace

int32_t decompress_payload(const uint8_t *input, uint32_t length, uint8_t *output, uint32_t output_size,
                           decompress_error_callback error) {
  payload_calls.push_back({input, length, output, output_size, error});
  return payload_result;
}

namespace {

TEST(DecompressKernelImage, ReportsAnErrorThatTheDecodingCallReturns) {
  place_payload({0xfd, '7', 'z', 'X', 'Z', 0}, 0x01020304);
  payload_calls.clear();
  clear_emitted_texts();
  payload_result = -1;
  uint8_t output[16];
  const auto output_address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(output));
  EXPECT_THROW(decompress_kernel_image(output_address, 0x1000, 0x11000, 0x183), Halted);

  std::vector<std::string> expected = {"Uncompressing Velto..."};
  for (const std::string &t : report_of("decompressor returned an error")) expected.push_back(t);
  EXPECT_EQ(emitted_texts(), expected);

  ASSERT_EQ(payload_calls.size(), 1u);
  const PayloadCall &call = payload_calls[0];
  EXPECT_EQ(call.input, payload_start);
  EXPECT_EQ(call.length, kPayloadCapacity);  // the stream and the size word behind it
  EXPECT_EQ(call.output, output);
  EXPECT_EQ(call.output_size, 0x01020304u);
  EXPECT_EQ(call.error, &report_error_and_halt);
  EXPECT_EQ(output_start, output_address);
  EXPECT_EQ(machine_type, 0x183u);
}

}  // namespace
