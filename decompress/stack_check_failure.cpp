#include "decompress/report_error.h"

// Called by the device-tree library's stack protector when a function finds
// its stack guard overwritten: the stack can no longer be trusted, so the
// boot stops here.
extern "C" [[noreturn]] void __stack_chk_fail(void);

void __stack_chk_fail(void) {
  report_error_and_halt("Stack corruption detected");
}
