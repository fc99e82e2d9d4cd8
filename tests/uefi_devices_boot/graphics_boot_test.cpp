// The graphics set-up end to end on a QEMU ramfb display: the screen
// information that reaches the kernel describes the mode that the device
// was really programmed with (the test kernel reads the device's own
// configuration back), "video=efifb:" requests switch the mode where the
// display offers it, and the mode list shows the display's modes and goes
// on at a key press.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/uefi_devices_boot/devices_boot_fixtures.h"

namespace {

// What the firmware's ramfb driver starts in.
constexpr uint32_t DEFAULT_WIDTH = 800, DEFAULT_HEIGHT = 600;
constexpr uint32_t RAMFB_XRGB8888 = 0x34325258;  // "XR24"
constexpr uint32_t RAM_START = 0x40000000, RAM_END = 0x50000000;

// The screen information against the ramfb configuration of the same boot.
void expect_screen_is_the_device_mode(const KernelReport &report, uint32_t width,
                                      uint32_t height) {
  ASSERT_TRUE(report.has("screen_width")) << report.line;
  ASSERT_TRUE(report.has("ramfb")) << report.line;
  const std::vector<uint32_t> ramfb = report.numbers("ramfb");
  ASSERT_EQ(ramfb.size(), 6u);
  const uint32_t address = ramfb[0], address_high = ramfb[1], fourcc = ramfb[2];
  const uint32_t device_width = ramfb[3], device_height = ramfb[4], stride = ramfb[5];
  EXPECT_EQ(fourcc, RAMFB_XRGB8888);
  EXPECT_EQ(device_width, width);
  EXPECT_EQ(device_height, height);

  EXPECT_EQ(report.number("screen_width"), width);
  EXPECT_EQ(report.number("screen_height"), height);
  EXPECT_EQ(report.number("screen_line_length"), stride);
  EXPECT_EQ(stride, width * 4);
  EXPECT_EQ(report.number("screen_fb_base"), address);
  EXPECT_EQ(report.number("screen_fb_base_high"), address_high);
  EXPECT_EQ(report.number("screen_fb_size"), stride * height);
  EXPECT_GE(address, RAM_START);
  EXPECT_LE(address + stride * height, RAM_END);
}

struct RequestCase {
  const char *name;
  const char *option;
  uint32_t width, height;
  const char *error;  // the set-up's report on the console, or nullptr
};

class GraphicsRequestBoot : public ::testing::TestWithParam<RequestCase> {};

TEST_P(GraphicsRequestBoot, TheScreenInformationIsTheModeInForce) {
  const RequestCase &c = GetParam();
  const std::string append = *c.option ? std::string("video=efifb:") + c.option : "";
  QemuRun run = boot_under_qemu(firmware_boot(append, RAMFB));
  ASSERT_TRUE(run.reported()) << run.describe();
  expect_screen_is_the_device_mode(*run.report, c.width, c.height);
  if (c.error) {
    EXPECT_NE(run.serial.find(std::string("EFI stub: ERROR: ") + c.error), std::string::npos)
        << run.serial;
  } else {
    EXPECT_EQ(run.serial.find("ERROR"), std::string::npos) << run.serial;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Requests, GraphicsRequestBoot,
    ::testing::Values(
        RequestCase{"none", "", DEFAULT_WIDTH, DEFAULT_HEIGHT, nullptr},
        RequestCase{"resolution", "1024x768", 1024, 768, nullptr},
        RequestCase{"resolution_and_depth", "640x480-32", 640, 480, nullptr},
        RequestCase{"resolution_in_another_format", "1024x768-rgb", DEFAULT_WIDTH,
                    DEFAULT_HEIGHT, "Couldn't find requested mode"},
        RequestCase{"mode_number", "mode=0", 640, 480, nullptr},
        RequestCase{"mode_number_too_high", "mode=3", DEFAULT_WIDTH, DEFAULT_HEIGHT,
                    "Requested mode is invalid"},
        RequestCase{"auto", "auto", 1024, 768, nullptr}),
    [](const ::testing::TestParamInfo<RequestCase> &info) { return std::string(info.param.name); });

TEST(GraphicsBoot, TheRecordDescribesAThirtyTwoBitBlueGreenRedMode) {
  QemuRun run = boot_under_qemu(firmware_boot("", RAMFB));
  ASSERT_TRUE(run.reported()) << run.describe();
  const KernelReport &report = *run.report;
  ASSERT_TRUE(report.has("screen_width")) << report.line;
  EXPECT_EQ(report.number("screen_video_type"), 0x70u);
  EXPECT_EQ(report.number("screen_depth"), 32u);
  // Red, green, blue, reserved as size << 8 | position: XRGB8888 in memory
  // is blue first.
  EXPECT_EQ(report.numbers("screen_colours"),
            (std::vector<uint32_t>{0x0810, 0x0808, 0x0800, 0x0818}));
  EXPECT_EQ(report.number("screen_pages"), 1u);
  EXPECT_EQ(report.number("screen_flags"), 1u);
}

const char *const MODE_LIST =
    "Available graphics modes are 0-2\r\n"
    "  * = current mode\r\n"
    "  - = unusable mode\r\n"
    "Mode   0   : Resolution 640x480-bgr\r\n"
    "Mode   1 * : Resolution 800x600-bgr\r\n"
    "Mode   2   : Resolution 1024x768-bgr\r\n"
    "\r\n"
    "Press any key to continue (or wait 10 seconds)\r\n";

TEST(GraphicsBoot, TheModeListGoesOnAtAKeyAndKeepsTheMode) {
  const ModeListWait measured = measure_mode_list_wait(" ");
  const QemuRun &run = measured.run;
  EXPECT_NE(run.serial.find(MODE_LIST), std::string::npos) << run.serial;
  EXPECT_EQ(run.serial.find("ERROR"), std::string::npos) << run.serial;
  // Without the key the firmware's timer alone would hold the boot for ten
  // seconds of the guest's clock, which load only lengthens.
  EXPECT_LT(measured.wait, std::chrono::seconds(5) + measured.stretch) << measured.figures();
  expect_screen_is_the_device_mode(*run.report, DEFAULT_WIDTH, DEFAULT_HEIGHT);
}

}  // namespace
