// The test kernel's one report line:
//
//   VELTO-KERNEL key=value key=value ...\n
//
// Keys and values contain no blanks and no '='; numbers are written as
// 0x followed by eight hex digits, lists of numbers joined by ','. A line
// that ran out of room ends in "report=truncated" instead of losing a field
// silently.
#pragma once

#include <stdint.h>

class ReportLine {
 public:
  ReportLine();

  void add_hex(const char *key, uint32_t value);
  void add_text(const char *key, const char *value);
  void add_hex_list(const char *key, const uint32_t *values, unsigned count);

  // The finished line with its newline; nothing may be added afterwards.
  const char *finish();

 private:
  static constexpr unsigned CAPACITY = 2048;
  // Room kept back for " report=truncated\n" and the NUL.
  static constexpr unsigned RESERVE = 20;

  char text_[CAPACITY];
  unsigned length_ = 0;
  unsigned field_start_ = 0;  // where the field being added began
  bool truncated_ = false;

  bool begin_field(const char *key);
  void append(const char *text);
  void append_hex(uint32_t value);
};
