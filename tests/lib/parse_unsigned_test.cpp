// The number reader's base rules, digit set, wrap-around and end pointer.
#include <gtest/gtest.h>

#include "lib/parse_unsigned.h"

namespace {

struct Case {
  const char *text;
  unsigned base;
  uint64_t value;
  size_t used;  // bytes before the end pointer
};

const Case kCases[] = {
    // Base 0 picks the base from the prefix.
    {"1234", 0, 1234, 4},
    {"0x1aF", 0, 0x1af, 5},
    {"0X10", 0, 16, 4},
    {"0x", 0, 0, 1},      // no hex digit after 0x: octal 0, stops at the x
    {"0xg", 0, 0, 1},
    {"017", 0, 15, 3},
    {"018", 0, 1, 2},     // 8 is no octal digit
    {"0", 0, 0, 1},
    {"9z", 0, 9, 1},
    {"", 0, 0, 0},
    // No blanks and no sign.
    {" 3", 0, 0, 0},
    {"-1", 0, 0, 0},
    {"+1", 10, 0, 0},
    // Base 10 and 8 skip no prefix.
    {"0x10", 10, 0, 1},
    {"0777", 8, 0777, 4},
    {"0x10", 8, 0, 1},
    {"129", 8, 012, 2},
    // Base 16 given directly skips 0x without looking behind it.
    {"0x", 16, 0, 2},
    {"0xZ", 16, 0, 2},
    {"ffFF", 16, 0xffff, 4},
    {"0Xff", 16, 0xff, 4},
    // Letters count only below the base.
    {"1a", 10, 1, 1},
    {"a", 10, 0, 0},
    // Unsigned 64-bit arithmetic, wrapping without a check.
    {"18446744073709551615", 10, UINT64_MAX, 20},
    {"18446744073709551616", 10, 0, 20},
    {"0x10000000000000001", 0, 1, 19},
};

TEST(ParseUnsigned, TableOfCases) {
  for (const auto &c : kCases) {
    const char *end = nullptr;
    EXPECT_EQ(parse_unsigned(c.text, &end, c.base), c.value) << c.text << " base " << c.base;
    EXPECT_EQ(static_cast<size_t>(end - c.text), c.used) << c.text << " base " << c.base;
  }
}

TEST(ParseUnsigned, EndPointerIsOptional) {
  EXPECT_EQ(parse_unsigned("0x20", nullptr, 0), 0x20u);
}

}  // namespace
