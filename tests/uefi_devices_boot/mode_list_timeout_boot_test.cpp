// The mode list without a key press: the boot waits out its ten seconds on
// the console's key and a timer, then goes on with the mode unchanged.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/uefi_devices_boot/devices_boot_fixtures.h"

namespace {

TEST(ModeListTimeoutBoot, WithoutAKeyTheBootWaitsTenSecondsAndGoesOn) {
  QemuBoot boot = firmware_boot("video=efifb:list", {"-device", "ramfb"});
  const auto start = std::chrono::steady_clock::now();
  QemuRun run = boot_under_qemu(boot);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(run.reported()) << run.describe();
  EXPECT_NE(run.serial.find("Press any key to continue (or wait 10 seconds)\r\n"),
            std::string::npos)
      << run.serial;
  // A failed wait would say so and stall as long.
  EXPECT_EQ(run.serial.find("Unable to read key"), std::string::npos) << run.serial;
  EXPECT_GE(elapsed, std::chrono::seconds(10));
  EXPECT_LT(elapsed, std::chrono::seconds(25));
  EXPECT_EQ(run.report->number("screen_width"), 800u);
  EXPECT_EQ(run.report->number("screen_height"), 600u);
}

}  // namespace
