// The mode list without a key press: the boot waits out its ten seconds on
// the console's key and a timer, then goes on with the mode unchanged.
//
// The wait is measured on the program's own messages, as they reach the
// serial console: from the key prompt to the next message of the entry.
// A control boot without the list measures the same stretch of the entry
// without the wait, on this machine at this moment, so that a loaded
// machine widens the bound instead of failing the test. Load only
// lengthens the wait: the firmware's timer runs on the guest's clock, which
// a busy host never speeds up.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/uefi_devices_boot/devices_boot_fixtures.h"

namespace {

using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::seconds;

const char *const BOOTING = "Booting Velto Kernel...";
const char *const PROMPT = "Press any key to continue (or wait 10 seconds)";
// The entry's next message once the graphics set-up is done.
const char *const AFTER_GRAPHICS = "Using DTB from configuration table";

const std::vector<std::string> RAMFB = {"-device", "ramfb"};

// The time between the serial texts of steps `from` and `to`.
milliseconds between(const QemuRun &run, size_t from, size_t to) {
  return duration_cast<milliseconds>(run.serial_shown_at.at(to) - run.serial_shown_at.at(from));
}

TEST(ModeListTimeoutBoot, WithoutAKeyTheBootWaitsTenSecondsAndGoesOn) {
  QemuBoot control = firmware_boot("", RAMFB);
  control.serial_input = {{BOOTING, ""}, {AFTER_GRAPHICS, ""}};
  QemuRun plain = boot_under_qemu(control);
  ASSERT_TRUE(plain.reported()) << plain.describe();
  ASSERT_EQ(plain.serial_shown_at.size(), 2u) << plain.serial;
  const milliseconds stretch = between(plain, 0, 1);

  QemuBoot boot = firmware_boot("video=efifb:list", RAMFB);
  boot.serial_input = {{BOOTING, ""}, {PROMPT, ""}, {AFTER_GRAPHICS, ""}};
  boot.time_limit += seconds(10);
  QemuRun run = boot_under_qemu(boot);
  ASSERT_TRUE(run.reported()) << run.describe();
  ASSERT_EQ(run.serial_shown_at.size(), 3u) << run.serial;
  EXPECT_NE(run.serial.find(std::string(PROMPT) + "\r\n"), std::string::npos) << run.serial;
  // A failed wait would say so and stall as long.
  EXPECT_EQ(run.serial.find("Unable to read key"), std::string::npos) << run.serial;

  // The prompt's arrival may be seen a little late, which shortens what is
  // measured; a second wait or a stall behind it would add ten seconds.
  const milliseconds wait = between(run, 1, 2);
  const std::string figures = "the wait took " + std::to_string(wait.count()) +
                              " ms; the same stretch of the entry without the list took " +
                              std::to_string(stretch.count()) + " ms";
  EXPECT_GE(wait, seconds(9)) << figures;
  EXPECT_LT(wait, seconds(15) + stretch) << figures;
  EXPECT_EQ(run.report->number("screen_width"), 800u);
  EXPECT_EQ(run.report->number("screen_height"), 600u);
}

}  // namespace
