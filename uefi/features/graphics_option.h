// The graphics mode asked for on the command line with video=efifb:...,
// recorded for the graphics set-up that runs later.
#pragma once

#include <stdint.h>

enum : uint32_t {
  GRAPHICS_REQUEST_NONE = 0,        // keep the firmware's current mode
  GRAPHICS_REQUEST_MODE = 1,        // mode_number
  GRAPHICS_REQUEST_RESOLUTION = 2,  // width, height, pixel_format, depth
  GRAPHICS_REQUEST_AUTO = 3,
  GRAPHICS_REQUEST_LIST = 4,
};

// pixel_format of a resolution request that takes any format.
constexpr int32_t GRAPHICS_ANY_PIXEL_FORMAT = -1;

struct GraphicsRequest {
  uint32_t kind;
  // `kind` decides which fields are meaningful; a request leaves the fields
  // of other kinds as an earlier one left them.
  union {
    uint32_t mode_number;
    uint32_t width;
  };
  uint32_t height;
  int32_t pixel_format;  // GRAPHICS_ANY_PIXEL_FORMAT, or a pixel format of the GOP
  uint8_t depth;         // bits per pixel, 0 for any
};

extern GraphicsRequest graphics_request;

// Records in graphics_request the last item of the comma-separated list
// `text` (the value behind "efifb:") that names a mode ("mode=N"), a
// resolution ("WxH", "WxH-rgb", "WxH-bgr", "WxH-DEPTH"), "auto" or "list".
// Other items are skipped; the text is only read.
void parse_video_option(const char *text);

// True when `s` begins with `prefix`.
bool starts_with(const char *s, const char *prefix);
