#include "tests/kernel/report_line.h"

namespace {

constexpr char REPORT_TAG[] = "VELTO-KERNEL";
// "0x" and eight digits.
constexpr unsigned HEX_FIELD_LENGTH = 10;

unsigned text_length(const char *text) {
  unsigned n = 0;
  while (text[n]) ++n;
  return n;
}

}  // namespace

ReportLine::ReportLine() { append(REPORT_TAG); }

void ReportLine::append(const char *text) {
  while (*text && length_ < CAPACITY - RESERVE) text_[length_++] = *text++;
  if (*text) truncated_ = true;
}

void ReportLine::append_hex(uint32_t value) {
  char digits[HEX_FIELD_LENGTH + 1] = {'0', 'x'};
  for (unsigned i = 0; i < 8; ++i) digits[2 + i] = "0123456789abcdef"[(value >> (28 - 4 * i)) & 0xf];
  digits[HEX_FIELD_LENGTH] = 0;
  append(digits);
}

// Starts " key=" when the field has a chance to fit; once one field was cut
// short, later fields are dropped too, so that no field appears mangled.
bool ReportLine::begin_field(const char *key) {
  if (truncated_) return false;
  field_start_ = length_;
  append(" ");
  append(key);
  append("=");
  return !truncated_;
}

void ReportLine::add_hex(const char *key, uint32_t value) {
  if (begin_field(key)) append_hex(value);
}

void ReportLine::add_text(const char *key, const char *value) {
  if (begin_field(key)) append(value);
}

void ReportLine::add_hex_list(const char *key, const uint32_t *values, unsigned count) {
  if (!begin_field(key)) return;
  for (unsigned i = 0; i < count; ++i) {
    if (i) append(",");
    append_hex(values[i]);
  }
}

const char *ReportLine::finish() {
  if (truncated_) {
    length_ = field_start_;  // drop the field that did not fit
    const char *marker = " report=truncated";
    for (unsigned i = 0, n = text_length(marker); i < n; ++i) text_[length_++] = marker[i];
  }
  text_[length_++] = '\n';
  text_[length_] = 0;
  return text_;
}
