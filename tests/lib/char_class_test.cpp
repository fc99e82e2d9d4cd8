// The character classes over all 256 byte values, and skip_spaces.
#include <gtest/gtest.h>

#include "lib/char_class.h"

namespace {

TEST(CharClass, WhitespaceIsExactlyTabToCarriageReturnSpaceAndA0) {
  for (int b = 0; b < 256; ++b) {
    bool expected = (b >= 0x09 && b <= 0x0d) || b == 0x20 || b == 0xa0;
    EXPECT_EQ(is_space(static_cast<char>(b)), expected) << std::hex << b;
  }
}

TEST(CharClass, DigitsAndHexDigits) {
  for (int b = 0; b < 256; ++b) {
    bool digit = b >= '0' && b <= '9';
    bool hex = digit || (b >= 'a' && b <= 'f') || (b >= 'A' && b <= 'F');
    EXPECT_EQ(is_digit(static_cast<char>(b)), digit) << b;
    EXPECT_EQ(is_hex_digit(static_cast<char>(b)), hex) << b;
  }
}

TEST(CharClass, SkipSpacesStopsAtTheFirstOtherByteOrTheNul) {
  const char *text = " \t\n\v\f\r\xa0x y";
  EXPECT_EQ(skip_spaces(text), text + 7);
  const char *blank = " \xa0 ";
  EXPECT_EQ(skip_spaces(blank), blank + 3);
  const char *none = "x";
  EXPECT_EQ(skip_spaces(none), none);
}

}  // namespace
