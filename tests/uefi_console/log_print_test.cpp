/*
 * Checks log_print from the level marker at the start of a format to the UTF-16 pieces the
 * firmware double records. A message is shown only if its level is below the global log_level,
 * which the fixture sets and the filter test changes for each case. The results count the message
 * as formatted, without marker, prefix or added CR, and are -1 when it was cut.
 */
#include "uefi/console/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/efi_double/firmware_fixture.h"
#include "uefi/option_state.h"

namespace {

class LogPrint : public efi_double::FirmwareTest {
 protected:
  // log_level is global and outlives the test, so the old value is saved before 7 replaces it and
  // the destructor puts it back.
  LogPrint() : saved_level_(log_level) { log_level = 7; }
  ~LogPrint() override { log_level = saved_level_; }

  std::string shown() const { return firmware.console.utf8(); }

 private:
  int32_t saved_level_;
};

TEST_F(LogPrint, LevelBelowLogLevelIsShownWithPrefix) {
  EXPECT_EQ(log_print(LOG_INFO "Booting %s...\n", "now"), 15);
  EXPECT_EQ(shown(), "EFI stub: Booting now...\r\n");
  // Prefix and message reach the firmware separately.
  EXPECT_EQ(firmware.console.pieces(),
            (std::vector<std::u16string>{u"EFI stub: ", u"Booting now...\r\n"}));
}

TEST_F(LogPrint, LevelFilter) {
  struct Case {
    int32_t log_level;
    const char *format;
    int32_t result;
    const char *shown;
  };
  // The comparison is strict: a warning, level 4, is hidden at log_level 4 and shown at 6. Text
  // without a marker, or with LOG_PLAIN, appears even at 0 and gets no prefix. A marker followed
  // by something that is no level, such as 8 or x, is printed as ordinary text and counted.
  const std::vector<Case> cases = {
      {7, LOG_DEBUG "DEBUG: hidden\n", 0, ""},
      {7, LOG_INFO "info\n", 5, "EFI stub: info\r\n"},
      {7, LOG_ERROR "ERROR: bad\n", 11, "EFI stub: ERROR: bad\r\n"},
      {7, "plain\n", 6, "plain\r\n"},
      {6, LOG_INFO "info\n", 0, ""},
      {6, LOG_WARNING "WARNING: w\n", 11, "EFI stub: WARNING: w\r\n"},
      {4, LOG_WARNING "WARNING: w\n", 0, ""},
      {4, LOG_ERROR "ERROR: e\n", 9, "EFI stub: ERROR: e\r\n"},
      {10, LOG_DEBUG "DEBUG: d\n", 9, "EFI stub: DEBUG: d\r\n"},
      {0, LOG_MARKER "0" "zero\n", 0, ""},
      {0, "plain\n", 6, "plain\r\n"},
      {0, LOG_PLAIN "rest\n", 5, "rest\r\n"},
      {1, LOG_MARKER "0" "zero\n", 5, "EFI stub: zero\r\n"},
      {7, LOG_MARKER "8" "eight", 7, "\x01" "8eight"},
      {7, LOG_MARKER "x", 2, "\x01x"},
      {7, "", 0, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.format);
    firmware.console.clear();
    log_level = c.log_level;
    EXPECT_EQ(log_print(c.format), c.result);
    EXPECT_EQ(shown(), c.shown);
  }
}

TEST_F(LogPrint, SuppressedMessageMakesNoFirmwareCall) {
  log_print(LOG_DEBUG "DEBUG: %d\n", 1);
  EXPECT_TRUE(firmware.console.pieces().empty());
}

TEST_F(LogPrint, MessageOf255BytesIsWhole) {
  std::string text(255, 'm');
  EXPECT_EQ(log_print(text.c_str()), 255);
  EXPECT_EQ(shown(), text);
}

TEST_F(LogPrint, LongerMessageIsCutAndNoticed) {
  std::string text(256, 'm');
  EXPECT_EQ(log_print(text.c_str()), -1);
  EXPECT_EQ(shown(), std::string(255, 'm') + "[Message truncated]\r\n");

  firmware.console.clear();
  // The level marker takes nothing from the 255 bytes: the same number of m's is shown as without
  // it.
  std::string with_level = std::string(LOG_ERROR) + text;
  EXPECT_EQ(log_print(with_level.c_str()), -1);
  EXPECT_EQ(shown(), "EFI stub: " + std::string(255, 'm') + "[Message truncated]\r\n");
}

TEST_F(LogPrint, CutInsideACharacterShowsItsBytesOneByOne) {
  // 254 bytes, then a two-byte character of which only the lead fits.
  std::string text = std::string(254, 'm') + "\xC3\xA9";
  EXPECT_EQ(log_print(text.c_str()), -1);
  // The cut leaves C3 as byte 255, and console_write turns such an incomplete sequence into the
  // unit 00C3.
  std::u16string expected = std::u16string(254, u'm') + u"\x00C3" + u"[Message truncated]\r\n";
  EXPECT_EQ(firmware.console.text(), expected);
}

TEST_F(LogPrint, ArgumentsAreFormatted) {
  // 27 counts "ERROR: 3 of four at 0xbeef" and its line feed.
  EXPECT_EQ(log_print(LOG_ERROR "ERROR: %d of %s at 0x%lx\n", 3, "four", 0xbeeful), 27);
  EXPECT_EQ(shown(), "EFI stub: ERROR: 3 of four at 0xbeef\r\n");
}

}  // namespace
