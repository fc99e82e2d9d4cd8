// Instructions executed so far, read from a board timer. Under QEMU with
// -icount shift=0 one guest instruction advances the virtual clock by one
// nanosecond, so the timer counts instructions, 1000 to a tick.
#pragma once

#include <stdint.h>

void instruction_clock_start();
uint64_t instruction_clock_read();
