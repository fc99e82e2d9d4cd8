/*
 * Feeds UTF-16 load options to convert_command_line() and checks the UTF-8 text, the reported size
 * and any truncation message. Tests build an image by hand or through convert(); take() then runs
 * the conversion, checks the pool block against the reported size and frees it, so what the tests
 * compare is a copy. The reported size counts the terminating NUL, and at most 1023 bytes of text
 * fit before the line is cut at whitespace.
 */
#include "uefi/command_line.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/efi_double/firmware_fixture.h"
#include "uefi/option_state.h"

namespace {

class ConvertCommandLine : public efi_double::FirmwareTest {
 protected:
  // `log_level` is a global that outlives the test, so the destructor puts it back even when a
  // test stops early.
  ConvertCommandLine() : saved_level_(log_level) { log_level = 7; }
  ~ConvertCommandLine() override { log_level = saved_level_; }

  struct Converted {
    std::string text;
    UINT32 size;
  };

  // Converts load options of `size_bytes` bytes (default: the whole text)
  // and frees the result again.
  Converted convert(const std::u16string &units, UINT32 size_bytes = UINT32_MAX) {
    // LoadOptions needs a writable buffer that stays alive during the conversion, hence a member
    // copy instead of the const argument.
    options_ = units;
    EFI_LOADED_IMAGE_PROTOCOL image = {};
    image.LoadOptions = &options_[0];
    // LoadOptionsSize is in bytes, two for each unit and none for a NUL: u"quiet" gives 10.
    // UINT32_MAX stands for the whole text; a smaller value may end in the middle of a unit.
    image.LoadOptionsSize =
        size_bytes == UINT32_MAX ? static_cast<UINT32>(units.size() * 2) : size_bytes;
    return take(&image);
  }

  Converted take(const EFI_LOADED_IMAGE_PROTOCOL *image) {
    UINT32 size = 0xdead;
    char *line = convert_command_line(image, &size);
    EXPECT_NE(line, nullptr);
    if (!line) return {"", size};
    EXPECT_TRUE(firmware.pool.is_live(line));
    EXPECT_EQ(firmware.pool.allocation(line).type, EfiLoaderData);
    EXPECT_EQ(firmware.pool.allocation(line).size, size);
    // Not an equality: a high surrogate before a NUL reserves three bytes that are not written, so
    // the text `a` has length 1 in a block of 5.
    EXPECT_LE(strlen(line), size - 1);
    // Copied out before the block goes back to the pool.
    std::string text(line);
    firmware.boot_services.FreePool(line);
    return {text, size};
  }

  std::string shown() const { return firmware.console.utf8(); }

  static std::string truncated(int count) {
    return "EFI stub: ERROR: Command line is too long: truncated to " + std::to_string(count) +
           " bytes\r\n";
  }

 private:
  std::u16string options_;
  int32_t saved_level_;
};

TEST_F(ConvertCommandLine, NoLoadOptionsGiveAnEmptyLine) {
  EFI_LOADED_IMAGE_PROTOCOL image = {};
  Converted none = take(&image);
  EXPECT_EQ(none.text, "");
  EXPECT_EQ(none.size, 1u);
  // Zero bytes or one byte hold no whole UTF-16 unit, so none of the text behind the pointer may
  // show up.
  for (UINT32 size : {0u, 1u}) {
    Converted tiny = convert(u"quiet", size);
    EXPECT_EQ(tiny.text, "");
    EXPECT_EQ(tiny.size, 1u);
  }
  EXPECT_EQ(shown(), "");
}

TEST_F(ConvertCommandLine, ConvertsAndEndsTheText) {
  struct Case {
    const char *name;
    std::u16string units;
    UINT32 size_bytes;
    std::string text;
    UINT32 size;
  };
  const Case cases[] = {
      {"plain", u"quiet noinitrd", UINT32_MAX, "quiet noinitrd", 15},
      {"odd size", u"abcdef", 7, "abc", 4},
      {"line feed ends it", u"quiet\nnoinitrd", UINT32_MAX, "quiet", 6},
      {"NUL ends it", std::u16string(u"ab\0cd", 5), UINT32_MAX, "ab", 3},
      {"quotes stay", u"a=\"b c\"", UINT32_MAX, "a=\"b c\"", 8},
      {"two, three and four bytes", u"\x00E9\x20AC\xD83D\xDE00", UINT32_MAX,
       "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", 10},
      {"high surrogate last", u"ab\xD83D", UINT32_MAX, "ab", 3},
      {"high surrogate before a letter", u"\xD83Dx", UINT32_MAX, "\xEF\xBF\xBDx", 5},
      {"lone low surrogate", u"\xDE00", UINT32_MAX, "\xEF\xBF\xBD", 4},
      // Counted as three bytes, but written only with four of room left.
      {"high surrogate before NUL", std::u16string(u"a\xD83D\0", 3), UINT32_MAX, "a", 5},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Converted converted = convert(c.units, c.size_bytes);
    EXPECT_EQ(converted.text, c.text);
    EXPECT_EQ(converted.size, c.size);
  }
  EXPECT_EQ(shown(), "");
  EXPECT_EQ(firmware.pool.live_count(), 0u);
}

TEST_F(ConvertCommandLine, CutsBeforeTheLastUnquotedWhitespaceAtTheLimit) {
  const std::u16string letters1023(1023, u'k');
  const std::u16string more(1100, u'm');
  struct Case {
    const char *name;
    std::u16string units;
    std::string text;
    int message;  // -1: none
  };
  // 1019 letters and a four-byte character make 1023 bytes and fit. `a `, 1018 letters and the
  // same character make 1024, so the cut falls back to the blank after `a` and one byte is kept.
  // Without whitespace outside quotes nothing is kept and the message says 0.
  const Case cases[] = {
      {"1023 letters fit", letters1023, std::string(1023, 'k'), -1},
      {"1024 letters", std::u16string(1024, u'k'), "", 0},
      {"blank at the limit", letters1023 + u" more", std::string(1023, 'k'), 1023},
      {"words that would fit are dropped", u"a b" + more, "a", 1},
      {"blanks inside quotes are no cut", u"x \"" + std::u16string(600, u'q') + u" " +
                                              std::u16string(600, u'q'),
       "x", 1},
      {"tab cuts", u"a\tb" + more, "a", 1},
      {"U+00A0 does not cut", u"a\x00A0" + more, "", 0},
      {"four bytes at 1019-1022 fit", std::u16string(1019, u'k') + u"\xD83D\xDE00",
       std::string(1019, 'k') + "\xF0\x9F\x98\x80", -1},
      {"four bytes at 1020-1023 cut", u"a " + std::u16string(1018, u'k') + u"\xD83D\xDE00",
       "a", 1},
      {"three bytes reaching the limit", u"a " + std::u16string(1019, u'k') + u"\x20AC", "a",
       1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case must see only its own message.
    firmware.console.clear();
    Converted converted = convert(c.units);
    EXPECT_EQ(converted.text, c.text);
    EXPECT_EQ(converted.size, c.text.size() + 1);
    EXPECT_EQ(shown(), c.message < 0 ? "" : truncated(c.message));
  }
}

TEST_F(ConvertCommandLine, PoolFailureGivesNull) {
  std::u16string units = u"quiet";
  EFI_LOADED_IMAGE_PROTOCOL image = {};
  image.LoadOptions = &units[0];
  image.LoadOptionsSize = 10;
  firmware.pool.allocate_plan.fail_call(0, EFI_OUT_OF_RESOURCES);
  UINT32 size = 0xdead;
  EXPECT_EQ(convert_command_line(&image, &size), nullptr);
  // On failure the size output keeps what the caller had in it.
  EXPECT_EQ(size, 0xdeadu);
  EXPECT_EQ(shown(), "");
}

}  // namespace
