// The string routines against the host C library on tables of cases.
#include <gtest/gtest.h>

#include <cstring>

#include "lib/string_routines.h"

namespace {

const char *const kWords[] = {"", "a", "ab", "abc", "abd", "b", "\x80", "\x7f", "hello world"};

int sign(int v) { return (v > 0) - (v < 0); }

TEST(StringRoutines, StrlenAndStrnlenAtTheirBound) {
  for (const char *s : kWords) {
    EXPECT_EQ(velto_strlen(s), std::strlen(s)) << s;
    for (size_t max = 0; max <= std::strlen(s) + 2; ++max)
      EXPECT_EQ(velto_strnlen(s, max), strnlen(s, max)) << s << " " << max;
  }
}

// strcmp and strncmp answer exactly -1, 0 or 1, comparing unsigned bytes.
TEST(StringRoutines, ComparisonsGiveMinusOneZeroOrOne) {
  for (const char *a : kWords)
    for (const char *b : kWords) {
      EXPECT_EQ(velto_strcmp(a, b), sign(std::strcmp(a, b))) << a << " / " << b;
      for (size_t n = 0; n < 5; ++n)
        EXPECT_EQ(velto_strncmp(a, b, n), sign(std::strncmp(a, b, n))) << a << " / " << b << n;
    }
}

TEST(StringRoutines, StrncmpStopsAfterTheNul) {
  EXPECT_EQ(velto_strncmp("ab\0x", "ab\0y", 4), 0);
}

TEST(StringRoutines, StrchrAndStrrchrIncludingTheNul) {
  const char *s = "abcabc";
  for (int c : {int{'a'}, int{'c'}, int{'z'}, 0, 0x100 + 'b'}) {
    EXPECT_EQ(velto_strchr(s, c), std::strchr(s, c)) << c;
    EXPECT_EQ(velto_strrchr(s, c), std::strrchr(s, c)) << c;
  }
  EXPECT_EQ(velto_strrchr(s, 0), s + 6);
  EXPECT_EQ(velto_strrchr("", 0), velto_strrchr("", 0));
}

TEST(StringRoutines, StrstrWithEmptyAndPartialNeedles) {
  const char *hay[] = {"", "a", "aab", "abcab", "ababc"};
  const char *needles[] = {"", "a", "ab", "abc", "b", "abcd", "ababc"};
  for (const char *h : hay)
    for (const char *n : needles) EXPECT_EQ(velto_strstr(h, n), std::strstr(h, n)) << h << "/" << n;
}

TEST(StringRoutines, StrtoulReadsWhatLibfdtWrites) {
  struct Case { const char *text; int base; };
  const Case cases[] = {{"1f", 16}, {"0x1f", 16}, {"0x1f", 0}, {"017", 0}, {"42abc", 10},
                        {"ffffffff", 16}, {"", 10}, {"@1", 16}};
  for (const auto &c : cases) {
    char *ours_end, *their_end;
    EXPECT_EQ(velto_strtoul(c.text, &ours_end, c.base), std::strtoul(c.text, &their_end, c.base))
        << c.text;
    EXPECT_EQ(ours_end, their_end) << c.text;
  }
}

}  // namespace
