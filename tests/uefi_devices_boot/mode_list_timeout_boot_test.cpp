// The mode list without a key press: the boot waits out its ten seconds on
// the console's key and a timer, then goes on with the mode unchanged.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/uefi_devices_boot/devices_boot_fixtures.h"

namespace {

using std::chrono::seconds;

TEST(ModeListTimeoutBoot, WithoutAKeyTheBootWaitsTenSecondsAndGoesOn) {
  const ModeListWait measured = measure_mode_list_wait("");
  const QemuRun &run = measured.run;
  EXPECT_NE(run.serial.find("Press any key to continue (or wait 10 seconds)\r\n"),
            std::string::npos)
      << run.serial;
  // A failed wait would say so and stall as long.
  EXPECT_EQ(run.serial.find("Unable to read key"), std::string::npos) << run.serial;

  // The prompt's arrival may be seen a little late, which shortens what is
  // measured; a second wait or a stall behind it would add ten seconds.
  EXPECT_GE(measured.wait, seconds(9)) << measured.figures();
  EXPECT_LT(measured.wait, seconds(15) + measured.stretch) << measured.figures();
  EXPECT_EQ(run.report->number("screen_width"), 800u);
  EXPECT_EQ(run.report->number("screen_height"), 600u);
}

}  // namespace
