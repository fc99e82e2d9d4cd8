/*
 * Checks format_print's stored bytes and returned count, then the decimal conversion beneath it.
 * The count is the length of the complete output, even where the buffer holds less, so most tests
 * compare the two separately. A table covers flags, widths, precisions and argument sizes in a
 * buffer with room to spare, and further tests shrink the buffer to 0, 1 or a few bytes. The digit
 * helpers are compared with the host's snprintf.
 */
#include "uefi/console/format_print.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "uefi/console/decimal_digits.h"

namespace {

struct Printed {
  std::string text;  // the stored bytes before the terminator
  int32_t result;
};

// Formats into a 64-byte buffer; bytes after the terminator must stay as
// they were.
template <typename... Args>
Printed print64(const char *format, Args... args) {
  char buffer[64];
  memset(buffer, 0xcc, sizeof(buffer));
  int32_t result = format_print(buffer, sizeof(buffer), format, args...);
  // The last of the 64 bytes is kept for the terminator, so at most 63 are stored however large
  // the count is.
  size_t stored = result < 63 ? static_cast<size_t>(result) : 63;
  EXPECT_EQ(buffer[stored], '\0') << format;
  for (size_t i = stored + 1; i < sizeof(buffer); ++i)
    EXPECT_EQ(static_cast<unsigned char>(buffer[i]), 0xcc) << format << " at " << i;
  // Built with an explicit length, because %c with 0 stores a NUL that belongs to the output.
  return {std::string(buffer, stored), result};
}

// The format here only labels failures and may carry a remark such as "absent"; the one really
// used is passed to print64, which has already run when the table is complete.
struct Case {
  const char *format;
  Printed printed;
  std::string expected;
  int32_t result;
};

TEST(FormatPrint, ConversionTable) {
  const char16_t pair[] = u"\xD83D\xDE00";
  // A high surrogate without its low half, which %ls replaces by U+FFFD before going on with the
  // A.
  const char16_t high_then_a[] = u"\xD83D\x0041";
  const char16_t e_acute_euro[] = u"\x00E9\x20AC";
  const char16_t euro[] = u"\x20AC";
  const char *absent = nullptr;
  const char16_t *absent_wide = nullptr;
  // Rules that are easy to break: a precision switches the 0 flag off (%08.3d of 7 is five spaces
  // and 007), but a negative one counts as absent, so %0*.*d with 6, -1 still pads with zeros. %ls
  // measures width and precision in UTF-8 bytes: %.4ls stores the 2 bytes of the first character
  // and drops the 3-byte euro sign. A null string prints "(null)" only if the precision allows all
  // 6 bytes. An unknown conversion ends the output, so "ab%zd cd" gives "ab". Unlike ISO C, %#x of
  // 0 gives 0x0.
  const std::vector<Case> cases = {
      {"%d", print64("%d", -42), "-42", 3},
      {"%05d", print64("%05d", -42), "-0042", 5},
      {"%+ d", print64("%+ d", 42), "+42", 3},
      {"% d", print64("% d", 42), " 42", 3},
      {"%08.3d", print64("%08.3d", 7), "     007", 8},
      {"%-+8.3d|", print64("%-+8.3d|", 5), "+005    |", 9},
      {"%.0d", print64("%.0d", 0), "", 0},
      {"%+.0d", print64("%+.0d", 0), "+", 1},
      {"%d min", print64("%d", -2147483647 - 1), "-2147483648", 11},
      {"%i", print64("%i", 123), "123", 3},
      {"%lld min", print64("%lld", INT64_MIN), "-9223372036854775808", 20},
      {"%llu max", print64("%llu", UINT64_MAX), "18446744073709551615", 20},
      {"%llo max", print64("%llo", UINT64_MAX), "1777777777777777777777", 22},
      {"%llx max", print64("%llx", UINT64_MAX), "ffffffffffffffff", 16},
      {"%lu", print64("%lu", 4294967295ul), "4294967295", 10},
      {"%ld", print64("%ld", -5l), "-5", 2},
      {"%hd", print64("%hd", 0x18000), "-32768", 6},
      {"%hu", print64("%hu", 0x18000), "32768", 5},
      {"%hhd", print64("%hhd", 255), "-1", 2},
      {"%hhu", print64("%hhu", -1), "255", 3},
      {"%.0hhu 0", print64("%.0hhu", 0), "", 0},
      {"%.0hhu 24", print64("%.0hhu", 24), "24", 2},
      {"%+u", print64("%+u", 5u), "5", 1},
      {"%#x", print64("%#x", 0xabc), "0xabc", 5},
      {"%#X", print64("%#X", 0xabc), "0XABC", 5},
      {"%X", print64("%X", 0xabcu), "ABC", 3},
      {"%#x 0", print64("%#x", 0), "0x0", 3},
      {"%#.0x", print64("%#.0x", 0), "", 0},
      {"%#o 8", print64("%#o", 8), "010", 3},
      {"%#o 0", print64("%#o", 0), "0", 1},
      {"%#.0o 0", print64("%#.0o", 0), "0", 1},
      {"%#.3o 8", print64("%#.3o", 8), "010", 3},
      {"%#08x", print64("%#08x", 255), "0x0000ff", 8},
      {"%p", print64("%p", reinterpret_cast<void *>(0x1234)), "00001234", 8},
      {"%#p", print64("%#p", reinterpret_cast<void *>(0x1234)), "0x00001234", 10},
      {"%.2p", print64("%.2p", reinterpret_cast<void *>(0x1234)), "1234", 4},
      {"%012p", print64("%012p", reinterpret_cast<void *>(0x1234)), "000000001234", 12},
      {"%+ p", print64("%+ p", reinterpret_cast<void *>(0xab)), "000000ab", 8},
      {"%s absent", print64("%s", absent), "(null)", 6},
      {"%.5s absent", print64("%.5s", absent), "", 0},
      {"%.6s absent", print64("%.6s", absent), "(null)", 6},
      {"%8s absent", print64("%8s", absent), "  (null)", 8},
      {"%05s", print64("%05s", "abc"), "  abc", 5},
      {"%-5s|", print64("%-5s|", "abc"), "abc  |", 6},
      {"%.2s", print64("%.2s", "abc"), "ab", 2},
      {"%.1s cuts UTF-8", print64("%.1s", "\xC3\xA9"), "\xC3", 1},
      {"%lls", print64("%lls", "abc"), "abc", 3},
      {"%*d", print64("%*d", -5, 42), "42   ", 5},
      {"%*d positive", print64("%*d", 5, 42), "   42", 5},
      {"%.*d", print64("%.*d", -1, 42), "42", 2},
      {"%0*.*d", print64("%0*.*d", 6, -1, 42), "000042", 6},
      {"%c", print64("%c", 'A'), "A", 1},
      {"%c 0", print64("%c", 0), std::string(1, '\0'), 1},
      {"%3c", print64("%3c", 'x'), "  x", 3},
      {"%lc", print64("%lc", 0x20ac), "\xE2\x82\xAC", 3},
      {"%lc high bits", print64("%lc", 0x120ac), "\xE2\x82\xAC", 3},
      {"%lc surrogate", print64("%lc", 0xd83d), "\xEF\xBF\xBD", 3},
      {"%lc 0", print64("%lc", 0), "", 0},
      {"%ls pair", print64("%ls", pair), "\xF0\x9F\x98\x80", 4},
      {"%ls lone high", print64("%ls", high_then_a), "\xEF\xBF\xBD\x41", 4},
      {"%.3ls lone high", print64("%.3ls", high_then_a), "", 0},
      {"%.4ls", print64("%.4ls", e_acute_euro), "\xC3\xA9", 2},
      {"%.5ls", print64("%.5ls", e_acute_euro), "\xC3\xA9\xE2\x82\xAC", 5},
      {"%5ls", print64("%5ls", euro), "  \xE2\x82\xAC", 5},
      {"%ls absent", print64("%ls", absent_wide), "(null)", 6},
      {"ab%zd cd", print64("ab%zd cd", 1), "ab", 2},
      {"x%5%y", print64("x%5%y"), "x", 1},
      {"100%%", print64("100%%"), "100%", 4},
      {"lone %", print64("ab%"), "ab", 2},
      {"high bytes", print64("\xC3\xA9%d", 1), "\xC3\xA9" "1", 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(c.printed.text, c.expected);
    EXPECT_EQ(c.printed.result, c.result);
  }
}

// With size 0 not even a terminator is written, which is why a null buffer is allowed.
TEST(FormatPrint, SizeZeroStoresNothingAndCountsAll) {
  char canary = 'z';
  EXPECT_EQ(format_print(&canary, 0, "abc%d", 12345), 8);
  EXPECT_EQ(canary, 'z');
  EXPECT_EQ(format_print(nullptr, 0, "%s", "hello"), 5);
}

TEST(FormatPrint, SizeOneStoresOnlyTheTerminator) {
  char buffer[2] = {'x', 'y'};
  EXPECT_EQ(format_print(buffer, 1, "abc"), 3);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(buffer[1], 'y');
}

TEST(FormatPrint, CutOutputIsTerminatedAtTheLastByte) {
  char buffer[8];
  memset(buffer, 0xcc, sizeof(buffer));
  // The full output is 00000042; three bytes and the terminator fill the 4 that were offered, and
  // the fifth byte must stay untouched.
  EXPECT_EQ(format_print(buffer, 4, "%08d", 42), 8);
  EXPECT_STREQ(buffer, "000");
  EXPECT_EQ(static_cast<unsigned char>(buffer[4]), 0xcc);
}

TEST(FormatPrint, MultiByteCharacterFromUtf16IsStoredWholeOrNotAtAll) {
  const char16_t euro[] = u"\x20AC";
  // "abc" and the euro sign take 3 bytes each, so 7 is the smallest size that holds both and the
  // terminator. At 6 and 5 only 2 and 1 bytes are left for the sign, which is dropped whole but
  // still counted.
  for (uint32_t size : {7u, 6u, 5u}) {
    SCOPED_TRACE(size);
    std::vector<char> buffer(size, '\x77');
    EXPECT_EQ(format_print(buffer.data(), size, "abc%ls", euro), 6);
    std::string expected = size == 7 ? "abc\xE2\x82\xAC" : "abc";
    EXPECT_STREQ(buffer.data(), expected.c_str());
  }
}

TEST(FormatPrint, NarrowStringIsCutInsideACharacterAtTheBufferEnd) {
  char buffer[3];
  // %s copies bytes without decoding them, so only the first of the sign's three bytes fits before
  // the terminator.
  EXPECT_EQ(format_print(buffer, sizeof(buffer), "a%s", "\xE2\x82\xAC"), 4);
  EXPECT_STREQ(buffer, "a\xE2");
}

TEST(FormatPrint, LongArgumentAfterIntIsReadFromItsOwnPlace) {
  // Each argument must be fetched with its own size and alignment. A 64-bit value read wrongly
  // would also shift what follows, which the trailing 9 and "end" reveal. %hhu keeps the low 8
  // bits: 300 - 256 = 44.
  EXPECT_EQ(print64("%d %lld", 7, -1ll).text, "7 -1");
  EXPECT_EQ(print64("%u %llx %d", 1u, 0x123456789abcdefull, 9).text, "1 123456789abcdef 9");
  EXPECT_EQ(print64("%hhu %lld %s", 300, INT64_MAX, "end").text,
            "44 9223372036854775807 end");
}

TEST(FormatPrint, HugeWidthIsCountedWithoutBeingStored) {
  char buffer[16];
  // Close to the int32_t maximum of 2147483647: padding has to be counted past the buffer's end,
  // while only 15 bytes of it are stored.
  EXPECT_EQ(format_print(buffer, sizeof(buffer), "%*d", 2000000000, 1), 2000000000);
  EXPECT_STREQ(buffer, "               ");
  EXPECT_EQ(format_print(buffer, sizeof(buffer), "%.1999999999d", 1), 1999999999);
  EXPECT_STREQ(buffer, "000000000000000");
}

// The decimal digits come from multiplications only; they must agree with
// the host's division-based printf over the whole 64-bit range.
TEST(DecimalDigits, AgreeWithPrintf) {
  // Values on both sides of the four-digit group limits and of the 16, 32 and 48-bit limits, where
  // a carry between parts could go wrong.
  std::vector<uint64_t> values = {1, 9, 10, 99, 100, 9999, 10000, 65535, 65536, 99999999,
                                  100000000, 4294967295ull, 4294967296ull,
                                  281474976710655ull, 281474976710656ull, UINT64_MAX,
                                  UINT64_MAX - 1, 10000000000000000000ull};
  uint64_t power = 1;
  // Ends at 10^19, the largest power of ten that fits in 64 bits.
  for (int i = 0; i < 19; ++i) {
    power *= 10;
    values.push_back(power - 1);
    values.push_back(power);
    values.push_back(power + 1);
  }
  // A xorshift generator with a fixed start, so each run tests the same values. The shift by i %
  // 64 varies their length from 64 bits down to 1; zeros that result are skipped below.
  uint64_t state = 0x9e3779b97f4a7c15ull;
  for (int i = 0; i < 20000; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    values.push_back(state >> (i % 64));
  }
  for (uint64_t value : values) {
    if (value == 0) continue;
    // Exactly the 20 digits of UINT64_MAX, without a terminator. Digits are written backwards from
    // the end, and the returned pointer marks the first one.
    char digits[20];
    char *first = put_decimal_digits(digits + sizeof(digits), value);
    char expected[32];
    snprintf(expected, sizeof(expected), "%llu", static_cast<unsigned long long>(value));
    ASSERT_EQ(std::string(first, digits + sizeof(digits) - first), expected);
  }
}

TEST(DecimalDigits, StepIsExactUpToItsBound) {
  // A step writes the lowest four digits, zero-padded, in front of the pointer and returns the
  // rest: 10001 gives "0001" and 1, 1128869998 gives "9998" and 112886.
  for (uint32_t value : {0u, 9999u, 10000u, 10001u, 99999999u, 1125527509u, 1128869998u}) {
    char four[4];
    uint32_t quotient = put_decimal_step(four + 4, value);
    EXPECT_EQ(quotient, value / 10000) << value;
    char expected[8];
    snprintf(expected, sizeof(expected), "%04u", value % 10000);
    EXPECT_EQ(std::string(four, 4), expected) << value;
  }
  for (uint32_t value = 0; value < 10000; ++value) {
    char four[4];
    put_decimal_4(four + 4, value);
    char expected[8];
    snprintf(expected, sizeof(expected), "%04u", value);
    ASSERT_EQ(std::string(four, 4), expected);
  }
}

}  // namespace
