// Graphics output set-up: adapter choice, mode requests, the mode list, the
// key wait and the screen-information record.
#include <gtest/gtest.h>

#include <string.h>

#include <memory>
#include <vector>

#include "tests/efi_double/event_double.h"
#include "tests/efi_double/firmware_fixture.h"
#include "tests/efi_double/graphics_output_double.h"
#include "tests/efi_double/handle_database_double.h"
#include "tests/efi_double/text_input_double.h"
#include "uefi/features/graphics_option.h"
#include "uefi/features/graphics_output.h"

namespace {

using efi_double::bitmask_mode;
using efi_double::FirmwareTest;
using efi_double::graphics_mode;
using efi_double::GraphicsOutputDouble;

constexpr INT32 RGB = PixelRedGreenBlueReserved8BitPerColor;
constexpr INT32 BGR = PixelBlueGreenRedReserved8BitPerColor;

// Each test adds adapters, fills the global graphics_request, runs setup() and then reads the
// console text, the calls the doubles recorded and `screen`. Adapters must be in place before
// setup(), which probes for them first.
class GraphicsTest : public FirmwareTest {
 protected:
  GraphicsTest() {
    // graphics_request is a global that the code under test reads, so a request left by another
    // test would change the outcome here.
    graphics_request = GraphicsRequest{};
    // The 0x5a fill shows which bytes were written: a field expected to be 0 cannot pass by having
    // been left alone, and an untouched record can be compared byte for byte.
    memset(&screen, 0x5a, sizeof(screen));
  }
  ~GraphicsTest() override { graphics_request = GraphicsRequest{}; }

  // Puts one more adapter on a handle of its own. Tests rely on the order of the calls, since the
  // first usable adapter wins when none is on the console.
  GraphicsOutputDouble &adapter(const std::vector<EFI_GRAPHICS_OUTPUT_MODE_INFORMATION> &modes,
                                UINT32 current, bool console = true,
                                EFI_PHYSICAL_ADDRESS frame_buffer = 0x30000000) {
    adapters.push_back(std::make_unique<GraphicsOutputDouble>(firmware, modes, current, frame_buffer));
    EFI_HANDLE handle = handles.new_handle();
    handles.install(handle, EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, adapters.back()->protocol());
    // What marks a console adapter is the GUID being present on its handle, so the address of a
    // plain int will do as the interface.
    if (console) handles.install(handle, EFI_CONSOLE_OUT_DEVICE_GUID, &console_marker);
    return *adapters.back();
  }

  // Takes the caller's part: it asks for the byte size of the handle list and hands it on. At
  // least one adapter must be installed, or the probe does not answer EFI_BUFFER_TOO_SMALL. The
  // probe itself counts as one LocateHandle call, which matters to tests that fail a later call by
  // number.
  EFI_STATUS setup() {
    UINTN size = 0;
    EFI_STATUS probe = firmware.boot_services.LocateHandle(
        ByProtocol, &EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, nullptr, &size, nullptr);
    EXPECT_EQ(probe, EFI_BUFFER_TOO_SMALL);
    EFI_STATUS status =
        setup_graphics_output(&screen, &EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, static_cast<UINT32>(size));
    // Every pool buffer (handles, mode information) is given back.
    EXPECT_EQ(firmware.pool.live_count(), 0u);
    return status;
  }

  // The defaults leave format and depth open: -1 accepts either colour order and 0 accepts any
  // depth.
  void request_resolution(UINT32 width, UINT32 height, INT32 format = -1, UINT8 depth = 0) {
    graphics_request.kind = GRAPHICS_REQUEST_RESOLUTION;
    graphics_request.width = width;
    graphics_request.height = height;
    graphics_request.pixel_format = format;
    graphics_request.depth = depth;
  }

  // The doubles are built in the order of declaration. `keyboard` takes `events`, so it has to
  // stay below it.
  efi_double::HandleDatabaseDouble handles{firmware};
  efi_double::EventDouble events{firmware};
  efi_double::TextInputDouble keyboard{firmware, events};
  // Held by pointer so that the references adapter() returned stay valid when the vector grows.
  std::vector<std::unique_ptr<GraphicsOutputDouble>> adapters;
  int console_marker = 0;
  ScreenInfo screen;
};

// The 640x480 adapter is usable and comes first, so a width of 800 can only come from preferring
// the console handle.
TEST_F(GraphicsTest, TheConsoleAdapterIsPreferredElseTheFirstUsable) {
  adapter({graphics_mode(640, 480, BGR)}, 0, false);
  adapter({graphics_mode(800, 600, BGR)}, 0, true);
  ASSERT_EQ(setup(), EFI_SUCCESS);
  EXPECT_EQ(screen.width, 800);
}

TEST_F(GraphicsTest, WithoutConsoleAdapterTheFirstUsableOneIsTaken) {
  // Being on the console does not help an adapter whose mode is PixelBltOnly, as that format gives
  // no linear frame buffer to describe.
  adapter({graphics_mode(320, 200, PixelBltOnly)}, 0, true);
  adapter({graphics_mode(640, 480, BGR)}, 0, false);
  adapter({graphics_mode(800, 600, BGR)}, 0, false);
  ASSERT_EQ(setup(), EFI_SUCCESS);
  EXPECT_EQ(screen.width, 640);
}

TEST_F(GraphicsTest, AHandleWithoutTheProtocolIsPassedOver) {
  adapter({graphics_mode(640, 480, BGR)}, 0, false);
  adapter({graphics_mode(800, 600, BGR)}, 0, true);
  // One failing HandleProtocol call must not end the search or print anything.
  handles.handle_protocol_plan.fail_call(0, EFI_UNSUPPORTED);
  ASSERT_EQ(setup(), EFI_SUCCESS);
  EXPECT_EQ(screen.width, 800);
  EXPECT_EQ(firmware.console.utf8(), "");
}

TEST_F(GraphicsTest, NoUsableAdapterLeavesTheRecordUntouched) {
  adapter({graphics_mode(640, 480, PixelBltOnly)}, 0, true);
  // Pixel format 7 lies beyond the formats UEFI defines and counts as unusable, just as
  // PixelBltOnly does.
  adapter({graphics_mode(640, 480, 7)}, 0, false);
  ScreenInfo before = screen;
  EXPECT_EQ(setup(), EFI_NOT_FOUND);
  EXPECT_EQ(memcmp(&before, &screen, sizeof(screen)), 0);
  EXPECT_EQ(firmware.console.utf8(), "");
}

TEST_F(GraphicsTest, FailingPoolOrLocateIsReturnedWithTheBufferFreed) {
  adapter({graphics_mode(640, 480, BGR)}, 0);
  ScreenInfo before = screen;
  // With the allocation refused, the run ends before it fetches the handles, so this setup() makes
  // a single LocateHandle call, its own probe.
  firmware.pool.allocate_plan.fail_call(0, EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(setup(), EFI_OUT_OF_RESOURCES);
  // LocateHandle calls are counted from 0 over both runs: 0 is the first setup()'s probe, 1 the
  // second's probe, and 2 the fetch into the allocated buffer. That fetch fails while the buffer
  // is held, so setup()'s pool check covers the clean-up.
  handles.locate_handle_plan.fail_call(2, EFI_BUFFER_TOO_SMALL);  // the second probe's own
  EXPECT_EQ(setup(), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(memcmp(&before, &screen, sizeof(screen)), 0);
}

struct RequestCase {
  const char *name;
  // A plain function pointer, so the lambdas in the table cannot capture the fixture and must work
  // on the global request.
  void (*request)();
  std::vector<EFI_GRAPHICS_OUTPUT_MODE_INFORMATION> modes;
  UINT32 current;
  // The mode numbers expected to reach SetMode, in order; an empty list means that SetMode must
  // not be called at all.
  std::vector<UINT32> set_modes;
  // The whole console output, compared exactly; an empty string means that nothing may be printed.
  const char *message;
};

class GraphicsRequestTest : public GraphicsTest, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(GraphicsRequestTest, CarriesOutTheRequest) {
  const RequestCase &c = GetParam();
  GraphicsOutputDouble &gop = adapter(c.modes, c.current);
  c.request();
  // A request that cannot be met still ends in EFI_SUCCESS: the message tells of it and the
  // current mode is kept.
  ASSERT_EQ(setup(), EFI_SUCCESS);
  EXPECT_EQ(gop.set_modes(), c.set_modes);
  EXPECT_EQ(firmware.console.utf8(), c.message);
  // Looks up the mode the adapter is in after the run, so the record must describe the mode
  // switched to, not the one found at the start.
  EXPECT_EQ(screen.width, static_cast<UINT16>(c.modes[gop.current_mode()].HorizontalResolution));
}

void set_mode_request(UINT32 n) {
  graphics_request.kind = GRAPHICS_REQUEST_MODE;
  graphics_request.mode_number = n;
}
// The same as the fixture's request_resolution(), but a free function, as the captureless lambdas
// of the table need one.
void set_resolution(UINT32 w, UINT32 h, INT32 f, UINT8 d) {
  graphics_request.kind = GRAPHICS_REQUEST_RESOLUTION;
  graphics_request.width = w;
  graphics_request.height = h;
  graphics_request.pixel_format = f;
  graphics_request.depth = d;
}

// Modes 1 and 2 differ in colour order alone, which tells "lowest match" (1) from "match by
// format" (2). Mode 3 has a size no other mode has, so asking for 800x600 can only meet the
// PixelBltOnly entry.
const std::vector<EFI_GRAPHICS_OUTPUT_MODE_INFORMATION> FOUR_MODES = {
    graphics_mode(640, 480, BGR), graphics_mode(1024, 768, BGR), graphics_mode(1024, 768, RGB),
    graphics_mode(800, 600, PixelBltOnly)};
// The masks cover bits 0 to 23 and the reserved mask is 0, so this mode counts as 24 bits deep
// where the fixed formats count as 32.
const EFI_GRAPHICS_OUTPUT_MODE_INFORMATION MASK24 =
    bitmask_mode(1024, 768, 0xff0000, 0xff00, 0xff, 0);
// The masks join up to 0xffff, a depth of 16, at a larger size than MASK24, so that size and depth
// can be set against each other.
const EFI_GRAPHICS_OUTPUT_MODE_INFORMATION MASK16 =
    bitmask_mode(1280, 1024, 0xf800, 0x7e0, 0x1f, 0);

// The automatic choice ranks by size first: 1280x1024 at 16 bits beats 1024x768 at 32. At equal
// size the deeper mode wins, so with MASK16 as mode 1 and a 32-bit mode 2 the answer is 2. At
// equal depth too, the lower number wins. For a mode request, four modes make 0 to 3 valid, so 4
// is refused. A resolution request keeps a matching current mode even if a lower one matches:
// current 2 stays although mode 1 fits. Test names may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Requests, GraphicsRequestTest,
    ::testing::Values(
        RequestCase{"none", [] {}, FOUR_MODES, 1, {}, ""},
        RequestCase{"kind_above_list", [] { graphics_request.kind = 9; }, FOUR_MODES, 1, {}, ""},
        RequestCase{"mode", [] { set_mode_request(2); }, FOUR_MODES, 1, {2}, ""},
        RequestCase{"mode_current", [] { set_mode_request(1); }, FOUR_MODES, 1, {}, ""},
        RequestCase{"mode_max", [] { set_mode_request(4); }, FOUR_MODES, 1, {},
                    "EFI stub: ERROR: Requested mode is invalid\r\n"},
        RequestCase{"mode_blt_only", [] { set_mode_request(3); }, FOUR_MODES, 1, {},
                    "EFI stub: ERROR: Invalid PixelFormat\r\n"},
        RequestCase{"resolution_current_matches", [] { set_resolution(1024, 768, -1, 0); },
                    FOUR_MODES, 2, {}, ""},
        RequestCase{"resolution_lowest_match", [] { set_resolution(1024, 768, -1, 0); },
                    FOUR_MODES, 0, {1}, ""},
        RequestCase{"resolution_format", [] { set_resolution(1024, 768, RGB, 0); }, FOUR_MODES,
                    0, {2}, ""},
        RequestCase{"resolution_blt_only_skipped", [] { set_resolution(800, 600, -1, 0); },
                    FOUR_MODES, 0, {}, "EFI stub: ERROR: Couldn't find requested mode\r\n"},
        RequestCase{"resolution_depth_24",
                    [] { set_resolution(1024, 768, -1, 24); },
                    {graphics_mode(640, 480, BGR), graphics_mode(1024, 768, RGB), MASK24}, 0, {2},
                    ""},
        RequestCase{"resolution_depth_32_never_mask24",
                    [] { set_resolution(1024, 768, -1, 32); },
                    {graphics_mode(640, 480, BGR), MASK24}, 0, {},
                    "EFI stub: ERROR: Couldn't find requested mode\r\n"},
        RequestCase{"auto_deeper_higher",
                    [] { graphics_request.kind = GRAPHICS_REQUEST_AUTO; },
                    {graphics_mode(1024, 768, BGR), MASK16, graphics_mode(1280, 1024, BGR)}, 0,
                    {2}, ""},
        RequestCase{"auto_equal_depth_lowest",
                    [] { graphics_request.kind = GRAPHICS_REQUEST_AUTO; },
                    {graphics_mode(1024, 768, BGR), graphics_mode(1280, 1024, RGB),
                     graphics_mode(1280, 1024, BGR)},
                    0, {1}, ""},
        RequestCase{"auto_current_best",
                    [] { graphics_request.kind = GRAPHICS_REQUEST_AUTO; },
                    {graphics_mode(640, 480, BGR), graphics_mode(1280, 1024, BGR)}, 1, {}, ""},
        RequestCase{"auto_larger_beats_deeper",
                    [] { graphics_request.kind = GRAPHICS_REQUEST_AUTO; },
                    {graphics_mode(1024, 768, BGR), MASK16}, 0, {1}, ""},
        RequestCase{"auto_skips_blt_only",
                    [] { graphics_request.kind = GRAPHICS_REQUEST_AUTO; },
                    {graphics_mode(640, 480, BGR), graphics_mode(1920, 1080, PixelBltOnly)}, 0, {},
                    ""}),
    [](const ::testing::TestParamInfo<RequestCase> &info) { return std::string(info.param.name); });

// The protocol's own Mode structure already describes the current mode. Mode 1 is the current one
// and is 1024x768, so the first two requests are met from there, and the empty third request asks
// for nothing.
TEST_F(GraphicsTest, QueriesAreSkippedWhereTheRequestNeedsNone) {
  GraphicsOutputDouble &gop = adapter(FOUR_MODES, 1);
  set_mode_request(1);
  ASSERT_EQ(setup(), EFI_SUCCESS);
  request_resolution(1024, 768);
  ASSERT_EQ(setup(), EFI_SUCCESS);
  graphics_request = GraphicsRequest{};
  ASSERT_EQ(setup(), EFI_SUCCESS);
  EXPECT_TRUE(gop.queries().empty());
}

TEST_F(GraphicsTest, AFailedQueryOfTheRequestedModeKeepsTheCurrentOne) {
  GraphicsOutputDouble &gop = adapter(FOUR_MODES, 1);
  // Mode 2 is a valid number, so the range check passes and it is the query that fails. The
  // requested mode's format is then unknown, and SetMode must not be tried.
  gop.failing_queries = {2};
  set_mode_request(2);
  ASSERT_EQ(setup(), EFI_SUCCESS);
  EXPECT_EQ(firmware.console.utf8(), "EFI stub: ERROR: Couldn't get mode information\r\n");
  EXPECT_TRUE(gop.set_modes().empty());
}

TEST_F(GraphicsTest, AFailedSetModeIsReportedAndTheCurrentModeDescribed) {
  GraphicsOutputDouble &gop = adapter(FOUR_MODES, 0);
  gop.set_mode_plan.fail_call(0, EFI_DEVICE_ERROR);
  set_mode_request(1);
  ASSERT_EQ(setup(), EFI_SUCCESS);
  EXPECT_EQ(firmware.console.utf8(), "EFI stub: ERROR: Failed to set requested mode\r\n");
  // 640 is the width of mode 0, still in force; 1024 would mean the record had been filled from
  // the mode that could not be set.
  EXPECT_EQ(screen.width, 640);
}

// The six modes give one case for each ending of a row: the two colour orders by name, a bit-mask
// mode by its depth, PixelBltOnly as "blt" and the undefined format 9 as "xxx". The last two also
// get the "-" mark.
TEST_F(GraphicsTest, TheModeListShowsEveryQueriedModeAndWaitsForAKey) {
  GraphicsOutputDouble &gop = adapter(
      {graphics_mode(640, 480, BGR), graphics_mode(1024, 768, RGB), bitmask_mode(800, 600, 0xff0000, 0xff00, 0xff, 0),
       graphics_mode(320, 200, PixelBltOnly), graphics_mode(1, 1, 9), graphics_mode(2, 2, BGR)},
      1);
  // The heading still counts mode 5, as its range comes from the number of modes, but a mode whose
  // query fails gets no row.
  gop.failing_queries = {5};
  // Queued ahead of time because the wait happens inside setup().
  keyboard.keys.push_back({0, u'x'});
  graphics_request.kind = GRAPHICS_REQUEST_LIST;
  ASSERT_EQ(setup(), EFI_SUCCESS);
  EXPECT_EQ(firmware.console.utf8(),
            "Available graphics modes are 0-5\r\n"
            "  * = current mode\r\n  - = unusable mode\r\n"
            "Mode   0   : Resolution 640x480-bgr\r\n"
            "Mode   1 * : Resolution 1024x768-rgb\r\n"
            "Mode   2   : Resolution 800x600-24\r\n"
            "Mode   3  -: Resolution 320x200-blt\r\n"
            "Mode   4  -: Resolution 1x1-xxx\r\n"
            "\r\nPress any key to continue (or wait 10 seconds)\r\n");
  EXPECT_TRUE(gop.set_modes().empty());
  EXPECT_EQ(keyboard.reads(), 1u);
  ASSERT_EQ(events.timers().size(), 1u);
  EXPECT_EQ(events.timers()[0].type, TimerRelative);
  // Timers count in units of 100 ns, so 10 seconds are 10 x 10,000,000 = 100,000,000.
  EXPECT_EQ(events.timers()[0].trigger_time, 100000000u);
  EXPECT_EQ(events.open_count(), 0u);
  // Stall is the fallback for a wait that failed; here the key ended the wait.
  EXPECT_TRUE(events.stalls().empty());
}

TEST_F(GraphicsTest, TheListWithoutConInStallsTenSeconds) {
  adapter({graphics_mode(640, 480, BGR)}, 0);
  // Without ConIn the key wait cannot start, yet the user must still get time to read the list.
  firmware.table.ConIn = nullptr;
  graphics_request.kind = GRAPHICS_REQUEST_LIST;
  ASSERT_EQ(setup(), EFI_SUCCESS);
  const std::string text = firmware.console.utf8();
  EXPECT_NE(text.find("(or wait 10 seconds)\r\nEFI stub: ERROR: Unable to read key, continuing in 10 seconds\r\n"),
            std::string::npos);
  // Stall counts in microseconds, so 10,000,000 are the same ten seconds that the timer takes as
  // 100,000,000.
  EXPECT_EQ(events.stalls(), std::vector<UINTN>{10000000});
}

TEST_F(GraphicsTest, WaitForKeyAnswersKeyTimeoutOrTheFailingService) {
  EFI_INPUT_KEY key = {};
  // No key is queued, so the timer ends the wait. The argument is in microseconds: 5 become 50
  // timer units of 100 ns.
  EXPECT_EQ(wait_for_key(5, &key), EFI_TIMEOUT);
  EXPECT_EQ(events.timers().back().trigger_time, 50u);

  keyboard.keys.push_back({0, u'k'});
  EXPECT_EQ(wait_for_key(5, &key), EFI_SUCCESS);
  EXPECT_EQ(key.UnicodeChar, u'k');

  // The plans count each service's calls: two of each were made above.
  events.create_plan.fail_call(2, EFI_OUT_OF_RESOURCES);
  // A wait creates the timer event, sets it, waits and then reads the key. A failure ends the run
  // at that step, so the services behind it are not called and their counts stay at two for the
  // cases below.
  EXPECT_EQ(wait_for_key(5, &key), EFI_OUT_OF_RESOURCES);
  events.set_timer_plan.fail_call(2, EFI_INVALID_PARAMETER);
  EXPECT_EQ(wait_for_key(5, &key), EFI_INVALID_PARAMETER);
  events.wait_plan.fail_call(2, EFI_UNSUPPORTED);
  EXPECT_EQ(wait_for_key(5, &key), EFI_UNSUPPORTED);
  // A key must be pending here, or the wait would end in a timeout before the read is reached.
  keyboard.keys.push_back({0, u'k'});
  // Index 1, not 2: of the waits above, only the one that returned 'k' got as far as reading.
  keyboard.read_plan.fail_call(1, EFI_DEVICE_ERROR);
  EXPECT_EQ(wait_for_key(5, &key), EFI_DEVICE_ERROR);
  // Every timer made was closed again, whatever failed after it.
  EXPECT_EQ(events.open_count(), 0u);

  // Comes last because the table keeps the null pointer for the rest of the test.
  firmware.table.ConIn = nullptr;
  EXPECT_EQ(wait_for_key(5, &key), EFI_UNSUPPORTED);
}

TEST_F(GraphicsTest, TheRecordOfAFixedFormatMode) {
  adapter({graphics_mode(1920, 1080, BGR, 1920)}, 0);
  ASSERT_EQ(setup(), EFI_SUCCESS);
  const UINT8 *raw = reinterpret_cast<const UINT8 *>(&screen);
  EXPECT_EQ(raw[0x0f], 0x70);
  EXPECT_EQ(screen.width, 1920);
  EXPECT_EQ(screen.height, 1080);
  EXPECT_EQ(screen.depth, 32);
  // 1920 pixels per scan line at 4 bytes each make 7680.
  EXPECT_EQ(screen.line_length, 7680);
  EXPECT_EQ(screen.frame_buffer_size, 7680u * 1080u);
  EXPECT_EQ(screen.frame_buffer_base_low, 0x30000000u);
  EXPECT_EQ(screen.frame_buffer_base_high, 0u);
  EXPECT_EQ(screen.capability_flags, 1u);
  EXPECT_EQ(raw[0x32], 1);
  // A real zero, as the fixture filled this byte with 0x5a.
  EXPECT_EQ(raw[0x33], 0);
  // Pairs of size and position for red, green, blue and reserved. In BGR order blue is in the
  // lowest byte, so red is 8 bits at bit 16, green at 8, blue at 0 and the reserved byte at 24.
  const UINT8 colours[8] = {8, 16, 8, 8, 8, 0, 8, 24};
  EXPECT_EQ(memcmp(raw + 0x26, colours, 8), 0);
}

TEST_F(GraphicsTest, TheRecordOfAnRgbModeAboveFourGiB) {
  adapter({graphics_mode(800, 600, RGB, 832)}, 0, true, 0x123456789000ull);
  ASSERT_EQ(setup(), EFI_SUCCESS);
  const UINT8 *raw = reinterpret_cast<const UINT8 *>(&screen);
  // Against the BGR record only red and blue trade places: red now starts at bit 0 and blue at bit
  // 16.
  const UINT8 colours[8] = {8, 0, 8, 8, 8, 16, 8, 24};
  EXPECT_EQ(memcmp(raw + 0x26, colours, 8), 0);
  // The line length follows the 832 pixels per scan line, not the visible 800. With 800 x 4 = 3200
  // instead of 3328, each row would start 128 bytes too early.
  EXPECT_EQ(screen.line_length, 832 * 4);
  // The 64-bit base is split in two: 0x123456789000 gives 0x56789000 as the low word and 0x1234 as
  // the high word.
  EXPECT_EQ(screen.frame_buffer_base_low, 0x56789000u);
  EXPECT_EQ(screen.frame_buffer_base_high, 0x1234u);
  // Bit 1 joins bit 0 when the base does not fit into 32 bits; the record of the mode at
  // 0x30000000 holds 1.
  EXPECT_EQ(screen.capability_flags, 3u);
  // The unaligned words sit at their byte offsets, little-endian.
  EXPECT_EQ(raw[0x36], 3);
  EXPECT_EQ(raw[0x3a], 0x34);
  EXPECT_EQ(raw[0x3b], 0x12);
}

TEST_F(GraphicsTest, TheRecordOfABitMaskMode) {
  adapter({bitmask_mode(1024, 768, 0xff0000, 0xff00, 0xff, 0, 1030)}, 0);
  ASSERT_EQ(setup(), EFI_SUCCESS);
  const UINT8 *raw = reinterpret_cast<const UINT8 *>(&screen);
  // The reserved mask is 0, which gives a field of size 0 at position 0 instead of the 8 bits at
  // 24 of the fixed formats.
  const UINT8 colours[8] = {8, 16, 8, 8, 8, 0, 0, 0};
  EXPECT_EQ(memcmp(raw + 0x26, colours, 8), 0);
  EXPECT_EQ(screen.depth, 24);
  // Three bytes per pixel: 1030 x 3 = 3090 bytes a line, and 3090 x 768 = 2,373,120 for the frame
  // buffer.
  EXPECT_EQ(screen.line_length, 1030 * 3);
  EXPECT_EQ(screen.frame_buffer_size, 1030u * 3 * 768);
}

// The record's depth adds up the four field sizes; masks with a gap
// between them or overlapping each other make it differ from the span of
// their OR, which ranks the modes.
struct BitMaskCase {
  const char *name;
  UINT32 red, green, blue;
  UINT16 depth;
};

class GraphicsBitMaskDepthTest : public GraphicsTest,
                                 public ::testing::WithParamInterface<BitMaskCase> {};

TEST_P(GraphicsBitMaskDepthTest, TheRecordHoldsTheSumOfTheFieldSizes) {
  const BitMaskCase &c = GetParam();
  // 1032 is a multiple of 8, so the line length is a whole number of bytes even at an odd depth:
  // 1032 x 15 / 8 = 1935, and 1032 x 24 / 8 = 3096.
  adapter({bitmask_mode(1024, 768, c.red, c.green, c.blue, 0, 1032)}, 0);
  ASSERT_EQ(setup(), EFI_SUCCESS);
  EXPECT_EQ(screen.depth, c.depth);
  EXPECT_EQ(screen.line_length, 1032 * c.depth / 8);
  // Both cases span 16 bits once joined: 0xf800 | 0x3e0 | 0x1f is 0xfbff and 0xff00 | 0xff0 | 0xff
  // is 0xffff, each with bit 15 as its highest.
  EXPECT_EQ(mode_pixel_depth(PixelBitMask, {c.red, c.green, c.blue, 0}), 16);
}

// With the gap the sizes add up to 5 + 5 + 5 = 15; the overlapping masks count shared bits more
// than once, 8 + 8 + 8 = 24.
INSTANTIATE_TEST_SUITE_P(Masks, GraphicsBitMaskDepthTest,
                         ::testing::Values(BitMaskCase{"gap_at_bit_10", 0xf800, 0x3e0, 0x1f, 15},
                                           BitMaskCase{"overlapping", 0xff00, 0xff0, 0xff, 24}),
                         [](const ::testing::TestParamInfo<BitMaskCase> &info) {
                           return std::string(info.param.name);
                         });

// The position is the lowest set bit and the size runs from there to the highest set bit, holes
// included: 0x81 gives position 0 and size 8, although just two bits are set.
TEST(GraphicsFields, MaskToFieldAndModeDepth) {
  struct {
    UINT32 mask;
    UINT8 position, size;
  } cases[] = {{0xf800, 11, 5}, {0, 0, 0}, {0x81, 0, 8}, {0x80000000u, 31, 1}, {0xffffffffu, 0, 32}};
  for (const auto &c : cases) {
    // Starting from 0xee proves that a mask of 0 still writes both outputs as 0.
    UINT8 position = 0xee, size = 0xee;
    mask_to_field(c.mask, &position, &size);
    EXPECT_EQ(position, c.position) << c.mask;
    EXPECT_EQ(size, c.size) << c.mask;
  }
  EXPECT_EQ(mode_pixel_depth(PixelBitMask, {0, 0, 0, 0}), 0);
  EXPECT_EQ(mode_pixel_depth(PixelBitMask, {0xff0000, 0xff00, 0xff, 0}), 24);
  EXPECT_EQ(mode_pixel_depth(PixelBitMask, {0xf800, 0x7e0, 0x1f, 0}), 16);
  EXPECT_EQ(mode_pixel_depth(RGB, {0, 0, 0, 0}), 32);
  // Masks count for PixelBitMask alone; other formats answer 32 whatever the masks hold, even
  // PixelBltOnly.
  EXPECT_EQ(mode_pixel_depth(PixelBltOnly, {0xff, 0, 0, 0}), 32);
}

}  // namespace
