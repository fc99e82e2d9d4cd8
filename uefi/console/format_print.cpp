#include "uefi/console/format_print.h"

#include "lib/string_routines.h"
#include "uefi/console/decimal_digits.h"

namespace {

// Where the output goes: bytes are stored while the position is below the
// size, and the position keeps counting the complete output.
struct Output {
  char *buffer;
  uint32_t size;
  uint32_t position;

  void put(char c) {
    if (position < size) buffer[position] = c;
    ++position;
  }

  void put_bytes(const char *bytes, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) put(bytes[i]);
  }

  // Widths and precisions may ask for up to 2^31 bytes: only what fits is
  // stored, the rest is counted.
  void put_repeated(char c, int64_t count) {
    if (count <= 0) return;
    for (uint32_t p = position; p < size && p - position < count; ++p) buffer[p] = c;
    position += static_cast<uint32_t>(count);
  }

  // A character of several bytes is stored whole when all of its bytes lie
  // before the buffer's last byte; otherwise the text ends before it.
  void put_character(const char *bytes, uint32_t count) {
    if (count == 1) {
      put(bytes[0]);
      return;
    }
    if (position < size && size - position > count) {
      put_bytes(bytes, count);
      return;
    }
    if (position < size) buffer[position] = '\0';
    position += count;
  }

  void terminate() {
    if (size != 0) buffer[position < size - 1 ? position : size - 1] = '\0';
  }
};

enum : unsigned {
  FLAG_LEFT = 1u << 0,
  FLAG_ZERO = 1u << 1,
  FLAG_PLUS = 1u << 2,
  FLAG_SPACE = 1u << 3,
  FLAG_ALTERNATE = 1u << 4,
  FLAG_SIGNED = 1u << 5,
  FLAG_LOWERCASE = 1u << 6,
  FLAG_WIDE = 1u << 7,
};

enum Qualifier { QUALIFIER_NONE, QUALIFIER_H, QUALIFIER_HH, QUALIFIER_L, QUALIFIER_LL };

constexpr int32_t NO_PRECISION = -1;
constexpr uint32_t UNBOUNDED = 0x7fffffff;
constexpr char CASE_BIT = 0x20;

struct Conversion {
  unsigned flags;
  int32_t width;
  int32_t precision;
  Qualifier qualifier;
  unsigned base;
};

const char digit_table[] = "0123456789ABCDEF";
const char null_text[] = "(null)";

// A width or precision: decimal digits, or '*' for the next int argument.
int32_t read_format_number(const char **format, va_list *args) {
  if (**format == '*') {
    ++*format;
    return va_arg(*args, int);
  }
  uint32_t value = 0;
  while (**format >= '0' && **format <= '9') {
    value = value * 10 + static_cast<uint32_t>(**format - '0');
    ++*format;
  }
  return static_cast<int32_t>(value);
}

// Spaces that bring the output of a conversion to its width.
void put_fill(Output *out, int64_t fill) { out->put_repeated(' ', fill); }

uint64_t read_integer(const Conversion &c, va_list *args) {
  bool is_signed = c.flags & FLAG_SIGNED;
  switch (c.qualifier) {
    case QUALIFIER_H:
      return is_signed ? static_cast<uint64_t>(static_cast<int16_t>(va_arg(*args, int)))
                       : static_cast<uint16_t>(va_arg(*args, unsigned));
    case QUALIFIER_HH:
      return is_signed ? static_cast<uint64_t>(static_cast<int8_t>(va_arg(*args, int)))
                       : static_cast<uint8_t>(va_arg(*args, unsigned));
    case QUALIFIER_L:
      return is_signed ? static_cast<uint64_t>(static_cast<int64_t>(va_arg(*args, long)))
                       : va_arg(*args, unsigned long);
    case QUALIFIER_LL:
      return is_signed ? static_cast<uint64_t>(va_arg(*args, long long))
                       : va_arg(*args, unsigned long long);
    case QUALIFIER_NONE:
      break;
  }
  return is_signed ? static_cast<uint64_t>(static_cast<int64_t>(va_arg(*args, int)))
                   : va_arg(*args, unsigned);
}

void put_integer(Output *out, Conversion c, uint64_t value, bool is_pointer) {
  char sign = 0;
  if (c.flags & FLAG_SIGNED) {
    if (static_cast<int64_t>(value) < 0) {
      sign = '-';
      value = 0 - value;
    } else if (c.flags & FLAG_PLUS) {
      sign = '+';
    } else if (c.flags & FLAG_SPACE) {
      sign = ' ';
    }
  }

  // Longest form: 22 octal digits of 2^64 - 1.
  char digits[22];
  char *end = digits + sizeof(digits);
  char *first = end;
  if (value != 0) {
    if (c.base == 10) {
      first = put_decimal_digits(end, value);
    } else {
      unsigned shift = c.base == 8 ? 3 : 4;
      char lowercase = (c.flags & FLAG_LOWERCASE) ? CASE_BIT : 0;
      for (uint64_t rest = value; rest != 0; rest >>= shift)
        *--first = static_cast<char>(digit_table[rest & (c.base - 1)] | lowercase);
    }
  }
  int64_t digit_count = end - first;

  int64_t precision = c.precision;
  if (precision < 0) precision = is_pointer ? 8 : 1;
  if (precision < digit_count) precision = digit_count;

  int64_t prefix = 0;
  if (c.flags & FLAG_ALTERNATE) {
    if (c.base == 8 && precision == digit_count) ++precision;
    if (c.base == 16 && precision > 0) prefix = 2;
  }
  int64_t sign_width = sign ? 1 : 0;
  if ((c.flags & FLAG_ZERO) && precision < c.width - sign_width - prefix)
    precision = c.width - sign_width - prefix;

  int64_t fill = c.width - sign_width - prefix - precision;
  if (!(c.flags & FLAG_LEFT)) put_fill(out, fill);
  if (sign) out->put(sign);
  if (prefix) {
    out->put('0');
    out->put(static_cast<char>('X' | ((c.flags & FLAG_LOWERCASE) ? CASE_BIT : 0)));
  }
  out->put_repeated('0', precision - digit_count);
  out->put_bytes(first, static_cast<uint32_t>(digit_count));
  if (c.flags & FLAG_LEFT) put_fill(out, fill);
}

void put_byte_string(Output *out, const Conversion &c, const char *text) {
  uint32_t limit = c.precision < 0 ? UNBOUNDED : static_cast<uint32_t>(c.precision);
  if (!text) text = (c.precision < 0 || c.precision >= 6) ? null_text : "";
  uint32_t length = static_cast<uint32_t>(strnlen(text, limit));
  int64_t fill = static_cast<int64_t>(c.width) - length;
  if (!(c.flags & FLAG_LEFT)) put_fill(out, fill);
  out->put_bytes(text, length);
  if (c.flags & FLAG_LEFT) put_fill(out, fill);
}

bool is_high_surrogate(char16_t unit) { return unit >= 0xd800 && unit <= 0xdbff; }
bool is_low_surrogate(char16_t unit) { return unit >= 0xdc00 && unit <= 0xdfff; }

// The UTF-8 bytes of the text at `text`, within `budget` bytes and never
// splitting a character; *end is set behind the last unit taken.
uint32_t measure_utf16(const char16_t *text, uint32_t budget, const char16_t **end) {
  uint32_t used = 0;
  const char16_t *p = text;
  while (used != budget && *p != 0) {
    uint32_t need;
    uint32_t units = 1;
    if (*p < 0x80) {
      need = 1;
    } else if (*p < 0x800) {
      need = 2;
    } else if (is_high_surrogate(*p)) {
      if (!(used + 3 < budget)) break;
      if (is_low_surrogate(p[1])) {
        need = 4;
        units = 2;
      } else {
        need = 3;  // becomes U+FFFD
      }
    } else {
      need = 3;
    }
    if (need > budget - used) break;
    used += need;
    p += units;
  }
  *end = p;
  return used;
}

// Writes the UTF-8 form of the units from `text` up to `end`; a surrogate
// without its partner becomes U+FFFD.
void put_utf16(Output *out, const char16_t *text, const char16_t *end) {
  for (const char16_t *p = text; p < end;) {
    uint32_t value = *p++;
    if (is_high_surrogate(static_cast<char16_t>(value)) && p < end && is_low_surrogate(*p)) {
      value = 0x10000 + ((value - 0xd800) << 10) + (*p++ - 0xdc00u);
    } else if (value >= 0xd800 && value <= 0xdfff) {
      value = 0xfffd;
    }
    char bytes[4];
    uint32_t count;
    if (value < 0x80) {
      bytes[0] = static_cast<char>(value);
      count = 1;
    } else if (value < 0x800) {
      bytes[0] = static_cast<char>(0xc0 | (value >> 6));
      bytes[1] = static_cast<char>(0x80 | (value & 0x3f));
      count = 2;
    } else if (value < 0x10000) {
      bytes[0] = static_cast<char>(0xe0 | (value >> 12));
      bytes[1] = static_cast<char>(0x80 | ((value >> 6) & 0x3f));
      bytes[2] = static_cast<char>(0x80 | (value & 0x3f));
      count = 3;
    } else {
      bytes[0] = static_cast<char>(0xf0 | (value >> 18));
      bytes[1] = static_cast<char>(0x80 | ((value >> 12) & 0x3f));
      bytes[2] = static_cast<char>(0x80 | ((value >> 6) & 0x3f));
      bytes[3] = static_cast<char>(0x80 | (value & 0x3f));
      count = 4;
    }
    out->put_character(bytes, count);
  }
}

void put_wide_string(Output *out, const Conversion &c, const char16_t *text) {
  if (!text) {
    put_byte_string(out, c, nullptr);
    return;
  }
  uint32_t budget = c.precision < 0 ? UNBOUNDED : static_cast<uint32_t>(c.precision);
  const char16_t *end;
  uint32_t length = measure_utf16(text, budget, &end);
  int64_t fill = static_cast<int64_t>(c.width) - length;
  if (!(c.flags & FLAG_LEFT)) put_fill(out, fill);
  put_utf16(out, text, end);
  if (c.flags & FLAG_LEFT) put_fill(out, fill);
}

// Parses the conversion after a '%' and makes it. False for a conversion
// character that is not supported, which ends the whole output.
bool put_conversion(Output *out, const char **format, va_list *args) {
  Conversion c = {0, 0, NO_PRECISION, QUALIFIER_NONE, 10};
  const char *f = *format;

  for (;; ++f) {
    if (*f == '-') c.flags |= FLAG_LEFT;
    else if (*f == '+') c.flags |= FLAG_PLUS;
    else if (*f == ' ') c.flags |= FLAG_SPACE;
    else if (*f == '#') c.flags |= FLAG_ALTERNATE;
    else if (*f == '0') c.flags |= FLAG_ZERO;
    else break;
  }

  c.width = read_format_number(&f, args);
  if (c.width < 0) {
    c.flags |= FLAG_LEFT;
    c.width = static_cast<int32_t>(0u - static_cast<uint32_t>(c.width));
  }
  if (c.flags & FLAG_LEFT) c.flags &= ~FLAG_ZERO;

  if (*f == '.') {
    ++f;
    c.precision = read_format_number(&f, args);
    if (c.precision >= 0) c.flags &= ~FLAG_ZERO;
    else c.precision = NO_PRECISION;
  }

  if (*f == 'h') {
    ++f;
    c.qualifier = QUALIFIER_H;
    if (*f == 'h') {
      ++f;
      c.qualifier = QUALIFIER_HH;
    }
  } else if (*f == 'l') {
    ++f;
    c.qualifier = QUALIFIER_L;
    if (*f == 'l') {
      ++f;
      c.qualifier = QUALIFIER_LL;
    }
  }

  char conversion = *f;
  *format = f + 1;
  switch (conversion) {
    case 'c':
      if (c.qualifier == QUALIFIER_L) {
        char16_t slot[2] = {static_cast<char16_t>(va_arg(*args, int)), 0};
        c.precision = NO_PRECISION;
        put_wide_string(out, c, slot);
      } else {
        char byte = static_cast<char>(va_arg(*args, int));
        int64_t fill = static_cast<int64_t>(c.width) - 1;
        if (!(c.flags & FLAG_LEFT)) put_fill(out, fill);
        out->put(byte);
        if (c.flags & FLAG_LEFT) put_fill(out, fill);
      }
      return true;
    case 's':
      if (c.qualifier == QUALIFIER_L) put_wide_string(out, c, va_arg(*args, const char16_t *));
      else put_byte_string(out, c, va_arg(*args, const char *));
      return true;
    case 'd':
    case 'i':
      c.flags |= FLAG_SIGNED;
      put_integer(out, c, read_integer(c, args), false);
      return true;
    case 'u':
      put_integer(out, c, read_integer(c, args), false);
      return true;
    case 'o':
      c.base = 8;
      put_integer(out, c, read_integer(c, args), false);
      return true;
    case 'x':
      c.flags |= FLAG_LOWERCASE;
      c.base = 16;
      put_integer(out, c, read_integer(c, args), false);
      return true;
    case 'X':
      c.base = 16;
      put_integer(out, c, read_integer(c, args), false);
      return true;
    case 'p':
      c.flags |= FLAG_LOWERCASE;
      c.base = 16;
      put_integer(out, c, reinterpret_cast<uintptr_t>(va_arg(*args, void *)), true);
      return true;
    default:
      return false;
  }
}

}  // namespace

int32_t format_print_va(char *buffer, uint32_t size, const char *format, va_list args) {
  va_list remaining;
  va_copy(remaining, args);
  Output out = {buffer, size, 0};
  while (*format != '\0') {
    if (*format != '%') {
      out.put(*format++);
    } else if (format[1] == '%') {
      out.put('%');
      format += 2;
    } else {
      ++format;
      if (!put_conversion(&out, &format, &remaining)) break;
    }
  }
  va_end(remaining);
  out.terminate();
  return static_cast<int32_t>(out.position);
}

int32_t format_print(char *buffer, uint32_t size, const char *format, ...) {
  va_list args;
  va_start(args, format);
  int32_t count = format_print_va(buffer, size, format, args);
  va_end(args);
  return count;
}
