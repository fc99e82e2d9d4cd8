#include "decompress/report_error.h"

// A branch to itself: interrupts, caches, MMU and processor mode stay as
// they are, and a debugger finds the processor looping at this one place.
void halt_forever(void) {
  for (;;) {
    __asm__ volatile("");
  }
}
