#include "uefi/console/log.h"

#include <stdarg.h>

#include "uefi/console/console.h"
#include "uefi/console/format_print.h"
#include "uefi/option_state.h"

namespace {

// 255 bytes of text and the NUL.
constexpr uint32_t MESSAGE_SIZE = 256;

bool is_level_digit(char c) { return c >= '0' && c <= '7'; }

}  // namespace

int32_t log_print(const char *format, ...) {
  const char *text = format;
  bool marked = text[0] == LOG_MARKER_BYTE;
  int32_t level = marked && is_level_digit(text[1]) ? text[1] - '0' : -1;
  if (level >= log_level) return 0;

  if (level >= 0) console_write("EFI stub: ");
  if (marked && (is_level_digit(text[1]) || text[1] == LOG_PLAIN[1])) text += 2;

  char message[MESSAGE_SIZE];
  va_list args;
  va_start(args, format);
  int32_t length = format_print_va(message, sizeof(message), text, args);
  va_end(args);

  console_write(message);
  if (static_cast<uint32_t>(length) >= MESSAGE_SIZE) {
    console_write("[Message truncated]\n");
    return -1;
  }
  return length;
}
