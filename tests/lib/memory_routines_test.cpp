// The memory routines against the host C library, over every offset and
// length of a small buffer, so that each alignment and overlap is met.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "lib/string_routines.h"

namespace {

// Lengths up to a few multiples of the four-word step, so that the word
// loops, the single words and both byte edges all run.
constexpr size_t kLongest = 72;
constexpr size_t kBuffer = kLongest + 32;

std::vector<unsigned char> pattern() {
  std::vector<unsigned char> bytes(kBuffer);
  std::iota(bytes.begin(), bytes.end(), static_cast<unsigned char>(0x80));
  return bytes;
}

// Every alignment of source and destination (co-aligned or not) and every
// length; the bytes around the destination must stay.
TEST(MemoryRoutines, MemcpyCopiesExactlyTheRange) {
  const auto src = pattern();
  for (size_t from = 0; from < 8; ++from)
    for (size_t to = 0; to < 8; ++to)
      for (size_t len = 0; len <= kLongest; ++len) {
        std::vector<unsigned char> ours(kBuffer, 0xee), theirs(kBuffer, 0xee);
        EXPECT_EQ(velto_memcpy(ours.data() + to, src.data() + from, len), ours.data() + to);
        std::memcpy(theirs.data() + to, src.data() + from, len);
        ASSERT_EQ(ours, theirs) << "from " << from << " to " << to << " len " << len;
      }
}

// Both directions of overlap at every distance up to 20 (whole words and
// not), and the distances where a word-wise copy would go wrong.
TEST(MemoryRoutines, MemmoveHandlesOverlapBothWays) {
  for (size_t from = 0; from < 24; ++from)
    for (size_t to = 0; to < 24; ++to)
      for (size_t len = 0; len + 24 <= kBuffer; ++len) {
        auto ours = pattern(), theirs = pattern();
        EXPECT_EQ(velto_memmove(ours.data() + to, ours.data() + from, len), ours.data() + to);
        std::memmove(theirs.data() + to, theirs.data() + from, len);
        ASSERT_EQ(ours, theirs) << "from " << from << " to " << to << " len " << len;
      }
}

TEST(MemoryRoutines, MemsetStoresTheLowByteOnly) {
  for (size_t start = 0; start < 8; ++start)
    for (size_t len = 0; len <= kLongest; ++len) {
      auto ours = pattern(), theirs = pattern();
      EXPECT_EQ(velto_memset(ours.data() + start, 0x1a5, len), ours.data() + start);
      std::memset(theirs.data() + start, 0x1a5, len);
      ASSERT_EQ(ours, theirs) << "start " << start << " len " << len;
    }
}

int sign(int v) { return (v > 0) - (v < 0); }

TEST(MemoryRoutines, MemcmpComparesUnsignedBytes) {
  struct Case { const char *a, *b; size_t n; };
  const Case cases[] = {
      {"abc", "abd", 3}, {"abc", "abd", 2}, {"", "", 0}, {"\x80", "\x7f", 1},
      {"\x7f", "\x80", 1}, {"a\0b", "a\0c", 3}, {"same", "same", 4},
  };
  for (const auto &c : cases)
    EXPECT_EQ(sign(velto_memcmp(c.a, c.b, c.n)), sign(std::memcmp(c.a, c.b, c.n))) << c.a;
}

TEST(MemoryRoutines, MemchrFindsFirstWithinBound) {
  const unsigned char bytes[] = {1, 2, 0xff, 2, 0, 2};
  for (int c : {1, 2, 0xff, 0x1ff, 0, 7})
    for (size_t n = 0; n <= sizeof bytes; ++n)
      EXPECT_EQ(velto_memchr(bytes, c, n), std::memchr(bytes, c, n)) << c << " " << n;
}

}  // namespace
