/*
 * Runs video option text through parse_video_option() and compares the whole global
 * graphics_request with the expected one. The table test puts EARLIER in the global before each
 * case, so a rejected item must leave all fields alone and an accepted one must leave those it
 * does not set. The fixture restores the global after each test.
 */
#include "uefi/features/graphics_option.h"

#include <gtest/gtest.h>

#include <vector>

// This operator and the next stand outside the unnamed namespace so that GoogleTest finds them by
// argument-dependent lookup, which searches the namespace of GraphicsRequest.
bool operator==(const GraphicsRequest &a, const GraphicsRequest &b) {
  return a.kind == b.kind && a.mode_number == b.mode_number && a.height == b.height &&
         a.pixel_format == b.pixel_format && a.depth == b.depth;
}

std::ostream &operator<<(std::ostream &os, const GraphicsRequest &r) {
  // Without the cast the 8-bit depth would print as a character, not as a number.
  return os << "{kind " << r.kind << ", word " << r.mode_number << ", height " << r.height
            << ", pixel_format " << r.pixel_format << ", depth " << unsigned(r.depth) << "}";
}

namespace {

// `word` lands in mode_number, which is also where resolution() expects the width.
GraphicsRequest request(uint32_t kind, uint32_t word, uint32_t height, int32_t pixel_format,
                        uint8_t depth) {
  GraphicsRequest r;
  r.kind = kind;
  r.mode_number = word;
  r.height = height;
  r.pixel_format = pixel_format;
  r.depth = depth;
  return r;
}

// What an earlier option left; fields that an item does not write keep it.
const GraphicsRequest EARLIER = request(GRAPHICS_REQUEST_LIST, 77, 88, 1, 99);

// Only kind and number change: after `mode=3` the height 88, pixel format 1 and depth 99 must
// still be there.
GraphicsRequest mode(uint32_t number) {
  GraphicsRequest r = EARLIER;
  r.kind = GRAPHICS_REQUEST_MODE;
  r.mode_number = number;
  return r;
}

// Takes nothing from EARLIER, as a resolution sets each field; a suffix left out gives
// GRAPHICS_ANY_PIXEL_FORMAT and depth 0.
GraphicsRequest resolution(uint32_t width, uint32_t height, int32_t format, uint8_t depth) {
  return request(GRAPHICS_REQUEST_RESOLUTION, width, height, format, depth);
}

GraphicsRequest word(uint32_t kind) {
  GraphicsRequest r = EARLIER;
  r.kind = kind;
  return r;
}

class ParseVideoOption : public ::testing::Test {
 protected:
  ParseVideoOption() : saved_(graphics_request) {}
  ~ParseVideoOption() override { graphics_request = saved_; }

 private:
  GraphicsRequest saved_;
};

TEST_F(ParseVideoOption, Items) {
  struct Case {
    const char *text;
    GraphicsRequest expected;
  };
  // Numbers wrap instead of failing: 4294967299 is 2^32 + 3 and gives mode 3, and depth 288 is cut
  // to 8 bits as 32. A mode number may have a base prefix, so 010 is 8 and 08 is rejected, while
  // 0800 in a resolution is decimal 800.
  const std::vector<Case> cases = {
      {"", EARLIER},
      {",,", EARLIER},
      {"mode=3", mode(3)},
      {"mode=0x10", mode(16)},
      {"mode=0X10", mode(16)},
      {"mode=010", mode(8)},
      {"mode=08", EARLIER},
      {"mode=0x", EARLIER},
      {"mode=", mode(0)},
      {"mode=,", mode(0)},
      {"mode=4294967299", mode(3)},
      {"mode= 3", EARLIER},
      {"mode=-1", EARLIER},
      {"Mode=3", EARLIER},
      {"1024x768", resolution(1024, 768, GRAPHICS_ANY_PIXEL_FORMAT, 0)},
      {"1024x768-rgb", resolution(1024, 768, 0, 0)},
      {"1024x768-bgr", resolution(1024, 768, 1, 0)},
      {"1024x768-32", resolution(1024, 768, GRAPHICS_ANY_PIXEL_FORMAT, 32)},
      {"1024x768-256", resolution(1024, 768, GRAPHICS_ANY_PIXEL_FORMAT, 0)},
      {"1024x768-288", resolution(1024, 768, GRAPHICS_ANY_PIXEL_FORMAT, 32)},
      {"4294968320x768", resolution(1024, 768, GRAPHICS_ANY_PIXEL_FORMAT, 0)},
      {"0800x600", resolution(800, 600, GRAPHICS_ANY_PIXEL_FORMAT, 0)},
      {"1024X768", EARLIER},
      {"1024x", EARLIER},
      {"x768", EARLIER},
      {"1024x768-", EARLIER},
      {"1024x768-rgbx", EARLIER},
      {"1024x768-rgb32", EARLIER},
      {"1024x768-0x20", EARLIER},
      {"1024x768x", EARLIER},
      {"auto", word(GRAPHICS_REQUEST_AUTO)},
      {"auto,", word(GRAPHICS_REQUEST_AUTO)},
      {"list", word(GRAPHICS_REQUEST_LIST)},
      {"list,", word(GRAPHICS_REQUEST_LIST)},
      {"autox", EARLIER},
      {"lists", EARLIER},
      {"aut", EARLIER},
      {"auto,bad", word(GRAPHICS_REQUEST_AUTO)},
      {"bad,1280x1024-bgr,worse", resolution(1280, 1024, 1, 0)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    graphics_request = EARLIER;
    parse_video_option(c.text);
    EXPECT_EQ(graphics_request, c.expected);
  }
}

TEST_F(ParseVideoOption, LastAcceptedItemWinsAndKeepsOtherFields) {
  graphics_request = {};
  parse_video_option("mode=2,foo,auto");
  EXPECT_EQ(graphics_request.kind, GRAPHICS_REQUEST_AUTO);
  EXPECT_EQ(graphics_request.mode_number, 2u);

  parse_video_option("1024x768-rgb");
  parse_video_option("mode=5");
  // 768 and pixel format 0 are left from the resolution; `mode=5` replaces only the kind and the
  // word that held 1024.
  EXPECT_EQ(graphics_request, request(GRAPHICS_REQUEST_MODE, 5, 768, 0, 0));
}

TEST(StartsWith, ComparesThePrefixOnly) {
  EXPECT_TRUE(starts_with("efifb:auto", "efifb:"));
  EXPECT_TRUE(starts_with("abc", ""));
  // The text ends before the prefix does, which must count as no match.
  EXPECT_FALSE(starts_with("efi", "efifb:"));
  EXPECT_FALSE(starts_with("Efifb:", "efifb:"));
}

}  // namespace
