/*
 * Turns text into a 64-bit number: settles the base and skips a hex prefix, then adds digits until
 * one falls outside the base.
 */
#include "lib/char_class.h"
#include "lib/parse_unsigned.h"

namespace {

unsigned digit_value(char c) {
  if (is_digit(c)) return static_cast<unsigned>(c - '0');
  if (is_hex_digit(c)) return static_cast<unsigned>((c | 0x20) - 'a' + 10);
  // Never below a base, so a NUL or stray byte ends the digit loop.
  return ~0u;
}

bool has_hex_prefix(const char *s) { return s[0] == '0' && (s[1] == 'x' || s[1] == 'X'); }

}  // namespace

uint64_t parse_unsigned(const char *s, const char **end, unsigned base) {
  if (base == 0) {
    if (s[0] != '0') {
      base = 10;
    } else if (has_hex_prefix(s) && is_hex_digit(s[2])) {
      base = 16;
      s += 2;
    } else {
      base = 8;
    }
  } else if (base == 16 && has_hex_prefix(s)) {
    s += 2;
  }
  uint64_t value = 0;
  for (unsigned d; (d = digit_value(*s)) < base; ++s) value = value * base + d;
  if (end) *end = s;
  return value;
}
