#include "lib/char_class.h"

namespace {

constexpr uint8_t class_of(unsigned c) {
  uint8_t cls = 0;
  if ((c >= 0x09 && c <= 0x0d) || c == 0x20 || c == 0xa0) cls |= CHAR_CLASS_SPACE;
  if (c >= '0' && c <= '9') cls |= CHAR_CLASS_DIGIT;
  if ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) cls |= CHAR_CLASS_HEX_LETTER;
  return cls;
}

constexpr CharClassTable make_table() {
  CharClassTable t{};
  for (unsigned c = 0; c < 256; ++c) t.classes[c] = class_of(c);
  return t;
}

}  // namespace

// Computed at compile time, so it is plain read-only data in the image.
constexpr CharClassTable char_class_table = make_table();

char *skip_spaces(const char *s) {
  while (is_space(*s)) ++s;
  return const_cast<char *>(s);
}
