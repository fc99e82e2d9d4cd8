#include "uefi/console/console.h"

#include "uefi/system_table.h"

namespace {

// Units of one piece: at most 127 and the terminating NUL.
constexpr unsigned PIECE_UNITS = 128;
// A piece is written once it holds this many units, so that the next
// character (at most two units: CR LF, or a surrogate pair) still fits.
constexpr unsigned PIECE_FLUSH_UNITS = 126;

bool is_continuation(unsigned char byte) { return (byte & 0xc0) == 0x80; }

// Decodes one character at *text into one or two UTF-16 units at `units`,
// moves *text past the bytes used and returns the number of units. A byte
// that starts no valid UTF-8 character becomes the unit of its own value.
unsigned decode_character(const unsigned char **text, CHAR16 *units) {
  const unsigned char *s = *text;
  unsigned length = 0;
  while (length < 8 && (s[0] & (0x80u >> length))) ++length;

  if (length >= 2 && length <= 4) {
    uint32_t value = s[0] & (0x7fu >> length);
    unsigned i = 1;
    for (; i < length && is_continuation(s[i]); ++i) value = (value << 6) | (s[i] & 0x3f);
    static constexpr uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
    bool valid = i == length && value >= shortest[length] && value < 0x110000 &&
                 !(value >= 0xd800 && value <= 0xdfff);
    if (valid) {
      *text = s + length;
      if (value < 0x10000) {
        units[0] = static_cast<CHAR16>(value);
        return 1;
      }
      units[0] = static_cast<CHAR16>(0xd800 + ((value - 0x10000) >> 10));
      units[1] = static_cast<CHAR16>(0xdc00 + (value & 0x3ff));
      return 2;
    }
  }
  *text = s + 1;
  units[0] = s[0];
  return 1;
}

}  // namespace

EFI_STATUS console_write_utf16(const CHAR16 *text) {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out = system_table->ConOut;
  return out->OutputString(out, text);
}

void console_write(const char *text) {
  CHAR16 piece[PIECE_UNITS];
  unsigned used = 0;
  const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
  while (*s != '\0') {
    if (*s == '\n') piece[used++] = u'\r';
    used += decode_character(&s, piece + used);
    if (used >= PIECE_FLUSH_UNITS || *s == '\0') {
      piece[used] = 0;
      console_write_utf16(piece);
      used = 0;
    }
  }
}
