// The stream fixtures that the build makes (make_stream_fixtures.cpp),
// decoded in one call into an output of exactly the size the manifest
// gives, beginning at every alignment, with the input and the output each
// ending where its allocation ends (so that AddressSanitizer sees every
// byte read or written past them), and compared with liblzma.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/xz/corpus.h"
#include "tests/xz/single_call.h"

namespace {

struct Fixture {
  std::string name;
  size_t output_size;
  std::string result;
};

std::vector<Fixture> manifest() {
  std::ifstream file(STREAM_FIXTURES_DIR "/manifest.txt");
  std::vector<Fixture> fixtures;
  for (std::string line; std::getline(file, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    Fixture f;
    fields >> f.name >> f.output_size >> f.result;
    fixtures.push_back(f);
  }
  return fixtures;
}

const char *result_name(xz_ret ret) {
  static const char *const names[] = {"XZ_OK",           "XZ_STREAM_END",     "XZ_UNSUPPORTED_CHECK",
                                      "XZ_MEM_ERROR",    "XZ_MEMLIMIT_ERROR", "XZ_FORMAT_ERROR",
                                      "XZ_OPTIONS_ERROR", "XZ_DATA_ERROR",    "XZ_BUF_ERROR"};
  return ret >= 0 && ret <= XZ_BUF_ERROR ? names[ret] : "unknown";
}

// Each fixture is a case of its own, so that a failure names every
// fixture that shows it.
class StreamFixture : public testing::TestWithParam<Fixture> {};

TEST_P(StreamFixture, DecodesLikeLiblzmaAtEveryAlignment) {
  const Fixture &f = GetParam();
  // Built from a range: the copy's allocation ends with the stream.
  const Bytes file = read_file(STREAM_FIXTURES_DIR "/" + f.name + ".xz");
  const Bytes stream(file.begin(), file.end());
  const bool valid = f.result == "XZ_STREAM_END";

  Bytes reference;
  ASSERT_EQ(liblzma_decode(stream, reference), valid) << "liblzma disagrees with the manifest";
  if (valid) ASSERT_EQ(reference.size(), f.output_size);

  for (size_t start = 0; start < 4; ++start) {
    SingleCallResult r = decode_single_call(stream, f.output_size, start);
    ASSERT_STREQ(result_name(r.ret), f.result.c_str()) << "output starting at " << start;
    EXPECT_EQ(Bytes(r.out.begin(), r.out.begin() + start), Bytes(start, 0))
        << "written before the output, starting at " << start;
    if (valid) {
      EXPECT_EQ(r.in_pos, stream.size());
      EXPECT_EQ(r.out_pos, start + f.output_size);
      ASSERT_TRUE(Bytes(r.out.begin() + start, r.out.end()) == reference)
          << "output differs from liblzma's, starting at " << start;
    }
  }
  if (valid && f.output_size > 0) {
    EXPECT_EQ(decode_single_call(stream, f.output_size - 1).ret, XZ_BUF_ERROR);
  }
}

INSTANTIATE_TEST_SUITE_P(Build, StreamFixture, testing::ValuesIn(manifest()),
                         [](const testing::TestParamInfo<Fixture> &info) { return info.param.name; });

// Without this an empty or missing manifest would leave nothing to fail.
TEST(StreamFixtures, TheBuildMadeThem) { EXPECT_FALSE(manifest().empty()); }

} // namespace
