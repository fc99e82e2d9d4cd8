#include "uefi/features/graphics_option.h"

#include "lib/char_class.h"
#include "lib/parse_unsigned.h"
#include "lib/string_routines.h"

GraphicsRequest graphics_request = {};

bool starts_with(const char *s, const char *prefix) {
  return strncmp(s, prefix, strlen(prefix)) == 0;
}

namespace {

// An item ends at a NUL, where the cursor stays, or at a comma, which the
// cursor passes over.
bool ends_item(const char *s, const char **next) {
  if (*s == '\0') {
    *next = s;
    return true;
  }
  if (*s == ',') {
    *next = s + 1;
    return true;
  }
  return false;
}

// "mode=N", N in base 0 (hexadecimal after 0x, octal after a leading 0).
bool accept_mode(const char *item, const char **next) {
  constexpr char prefix[] = "mode=";
  if (!starts_with(item, prefix)) return false;
  const char *end;
  uint64_t mode = parse_unsigned(item + sizeof(prefix) - 1, &end, 0);
  if (!ends_item(end, next)) return false;
  graphics_request.kind = GRAPHICS_REQUEST_MODE;
  graphics_request.mode_number = static_cast<uint32_t>(mode);
  return true;
}

// "WxH", optionally followed by "-rgb", "-bgr" or "-DEPTH", all decimal.
bool accept_resolution(const char *item, const char **next) {
  if (!is_digit(*item)) return false;
  const char *end;
  uint64_t width = parse_unsigned(item, &end, 10);
  if (end[0] != 'x' || !is_digit(end[1])) return false;
  uint64_t height = parse_unsigned(end + 1, &end, 10);

  int32_t pixel_format = GRAPHICS_ANY_PIXEL_FORMAT;
  uint64_t depth = 0;
  if (*end == '-') {
    ++end;
    if (starts_with(end, "rgb")) {
      pixel_format = 0;  // PixelRedGreenBlueReserved8BitPerColor
      end += 3;
    } else if (starts_with(end, "bgr")) {
      pixel_format = 1;  // PixelBlueGreenRedReserved8BitPerColor
      end += 3;
    } else if (is_digit(*end)) {
      depth = parse_unsigned(end, &end, 10);
    } else {
      return false;
    }
  }
  if (!ends_item(end, next)) return false;
  graphics_request.kind = GRAPHICS_REQUEST_RESOLUTION;
  graphics_request.width = static_cast<uint32_t>(width);
  graphics_request.height = static_cast<uint32_t>(height);
  graphics_request.pixel_format = pixel_format;
  graphics_request.depth = static_cast<uint8_t>(depth);
  return true;
}

// A bare word: "auto" or "list".
bool accept_word(const char *item, const char *word, uint32_t kind, const char **next) {
  if (!starts_with(item, word) || !ends_item(item + strlen(word), next)) return false;
  graphics_request.kind = kind;
  return true;
}

}  // namespace

void parse_video_option(const char *text) {
  const char *cursor = text;
  while (*cursor != '\0') {
    const char *item = cursor;
    if (accept_mode(item, &cursor) || accept_resolution(item, &cursor) ||
        accept_word(item, "auto", GRAPHICS_REQUEST_AUTO, &cursor) ||
        accept_word(item, "list", GRAPHICS_REQUEST_LIST, &cursor))
      continue;
    // Rejected: skip to the next item.
    while (*cursor != '\0' && *cursor != ',') ++cursor;
    if (*cursor == ',') ++cursor;
  }
}
