/*
 * Runs console_write and console_write_utf16 against a firmware double that records every output
 * call as one piece. UTF-8 bytes go in, and the recorded UTF-16 units show the decoding, the CR
 * put before line feeds and the places where text is split. The double's output plan makes chosen
 * calls fail.
 */
#include "uefi/console/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/efi_double/firmware_fixture.h"

namespace {

using Pieces = std::vector<std::u16string>;

class ConsoleWrite : public efi_double::FirmwareTest {
 protected:
  // Clears the record first, so that the result holds this text's pieces only.
  Pieces write(const std::string &text) {
    firmware.console.clear();
    console_write(text.c_str());
    for (const std::u16string &piece : firmware.console.pieces()) EXPECT_LE(piece.size(), 127u);
    return firmware.console.pieces();
  }
};

std::u16string units(std::initializer_list<char16_t> list) { return std::u16string(list); }

TEST_F(ConsoleWrite, ConvertsAndSplitsIntoPieces) {
  struct Case {
    const char *name;
    std::string input;
    Pieces expected;
  };
  const std::string a124(124, 'a');
  const std::string a125(125, 'a');
  // A piece closes once it holds 126 units, but CR LF or a surrogate pair begun after 125 stays
  // whole and makes 127. A pair that comes after 126 units opens the next piece. Malformed bytes
  // become one unit each: E2 82 z gives 00E2, 0082, z. In C3 C3 A9 only the first C3 stands alone;
  // the rest decodes to 00E9.
  const std::vector<Case> cases = {
      {"line feed", "Hello\n", {u"Hello\r\n"}},
      {"carriage return before every line feed", "a\r\nb", {u"a\r\r\nb"}},
      {"300 bytes", std::string(300, 'x'),
       {std::u16string(126, u'x'), std::u16string(126, u'x'), std::u16string(48, u'x')}},
      {"CR LF ends a piece of 127", a125 + "\n",
       {std::u16string(125, u'a') + u"\r\n"}},
      {"pair ends a piece of 126", a124 + "\xF0\x9F\x98\x80",
       {std::u16string(124, u'a') + u"\xD83D\xDE00"}},
      {"pair ends a piece of 127", a125 + "\xF0\x9F\x98\x80",
       {std::u16string(125, u'a') + u"\xD83D\xDE00"}},
      {"pair after a full piece", a125 + "b\xF0\x9F\x98\x80",
       {std::u16string(125, u'a') + u"b", u"\xD83D\xDE00"}},
      {"127 bytes", std::string(127, 'y'), {std::u16string(126, u'y'), u"y"}},
      {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80",
       {u"\x00E9\x20AC\xD83D\xDE00"}},
      {"largest character", "\xF4\x8F\xBF\xBF", {u"\xDBFF\xDFFF"}},
      {"overlong two bytes", "\xC0\x80", {units({0xC0, 0x80})}},
      {"overlong three bytes", "\xE0\x80\x80", {units({0xE0, 0x80, 0x80})}},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", {units({0xF0, 0x8F, 0xBF, 0xBF})}},
      {"surrogate", "\xED\xA0\x80", {units({0xED, 0xA0, 0x80})}},
      {"above U+10FFFF", "\xF4\x90\x80\x80", {units({0xF4, 0x90, 0x80, 0x80})}},
      {"five-byte lead", "\xF8\x88", {units({0xF8, 0x88})}},
      {"lone continuation", "\x80", {units({0x80})}},
      {"FF", "\xFF", {units({0xFF})}},
      {"sequence cut by the end", "\xE2\x82", {units({0xE2, 0x82})}},
      {"sequence cut by ASCII", "\xE2\x82z", {units({0xE2, 0x82, u'z'})}},
      {"cut sequence before a valid one", "\xC3\xC3\xA9", {units({0xC3, 0xE9})}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(write(c.input), c.expected);
  }
}

TEST_F(ConsoleWrite, EmptyTextMakesNoFirmwareCall) {
  EXPECT_TRUE(write("").empty());
}

TEST_F(ConsoleWrite, FirmwareFailureDoesNotStopTheOutput) {
  firmware.console.output_plan.fail_from(0, EFI_DEVICE_ERROR);
  // 200 units make pieces of 126 and 74; the second is still sent after the first call failed.
  EXPECT_EQ(write(std::string(200, 'q')).size(), 2u);
}

TEST_F(ConsoleWrite, Utf16PieceGoesToConOutUnchanged) {
  const char16_t text[] = u"\x20AC\r\n";
  EXPECT_EQ(console_write_utf16(text), EFI_SUCCESS);
  // Counted from 0, call 1 is the second one; it is recorded although it fails.
  firmware.console.output_plan.fail_call(1, EFI_UNSUPPORTED);
  EXPECT_EQ(console_write_utf16(text), EFI_UNSUPPORTED);
  EXPECT_EQ(firmware.console.pieces(), (Pieces{text, text}));
}

}  // namespace
