// The shared character-class table: one class byte for every byte value.
#pragma once

#include <stdint.h>

enum : uint8_t {
  CHAR_CLASS_SPACE = 0x01,       // 0x09-0x0d, 0x20 and 0xa0
  CHAR_CLASS_DIGIT = 0x02,       // '0'-'9'
  CHAR_CLASS_HEX_LETTER = 0x04,  // 'a'-'f', 'A'-'F'
};

struct CharClassTable {
  uint8_t classes[256];
};

extern const CharClassTable char_class_table;

inline bool is_space(char c) {
  return char_class_table.classes[static_cast<uint8_t>(c)] & CHAR_CLASS_SPACE;
}

inline bool is_digit(char c) {
  return char_class_table.classes[static_cast<uint8_t>(c)] & CHAR_CLASS_DIGIT;
}

inline bool is_hex_digit(char c) {
  return char_class_table.classes[static_cast<uint8_t>(c)] &
         (CHAR_CLASS_DIGIT | CHAR_CLASS_HEX_LETTER);
}

// Returns `s` moved past every whitespace byte; it stops at the NUL.
char *skip_spaces(const char *s);
