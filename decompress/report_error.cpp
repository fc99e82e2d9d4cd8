#include "decompress/report_error.h"

void report_error_and_halt(const char *message) {
  emit_text("\n\n");
  emit_text(message);
  emit_text("\n\n -- System halted");
  halt_forever();
}
