// The memory routines against the host C library, over every offset and
// length of a small buffer, so that each alignment and overlap is met.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "lib/string_routines.h"

namespace {

constexpr size_t kBuffer = 40;

std::vector<unsigned char> pattern() {
  std::vector<unsigned char> bytes(kBuffer);
  std::iota(bytes.begin(), bytes.end(), static_cast<unsigned char>(0x80));
  return bytes;
}

TEST(MemoryRoutines, MemcpyCopiesExactlyTheRange) {
  for (size_t dst = 0; dst < 8; ++dst)
    for (size_t len = 0; len + dst + 8 <= kBuffer; ++len) {
      auto src = pattern();
      std::vector<unsigned char> ours(kBuffer, 0xee), theirs(kBuffer, 0xee);
      EXPECT_EQ(velto_memcpy(ours.data() + dst, src.data() + 8, len), ours.data() + dst);
      std::memcpy(theirs.data() + dst, src.data() + 8, len);
      ASSERT_EQ(ours, theirs) << "dst " << dst << " len " << len;
    }
}

// Both directions of overlap, and the distances where a word-wise copy
// would go wrong.
TEST(MemoryRoutines, MemmoveHandlesOverlapBothWays) {
  for (size_t from = 0; from < 16; ++from)
    for (size_t to = 0; to < 16; ++to)
      for (size_t len = 0; len + 16 <= kBuffer; len += 3) {
        auto ours = pattern(), theirs = pattern();
        EXPECT_EQ(velto_memmove(ours.data() + to, ours.data() + from, len), ours.data() + to);
        std::memmove(theirs.data() + to, theirs.data() + from, len);
        ASSERT_EQ(ours, theirs) << "from " << from << " to " << to << " len " << len;
      }
}

TEST(MemoryRoutines, MemsetStoresTheLowByteOnly) {
  for (size_t start = 0; start < 8; ++start)
    for (size_t len = 0; len + start <= kBuffer; len += 5) {
      auto ours = pattern(), theirs = pattern();
      velto_memset(ours.data() + start, 0x1a5, len);
      std::memset(theirs.data() + start, 0x1a5, len);
      ASSERT_EQ(ours, theirs);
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
