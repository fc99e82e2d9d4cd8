// A bound on one decoding, counted in instructions: under QEMU with -icount
// shift=0 the board's timer counts guest instructions, and when the budget
// runs out its interrupt ends the program with a report. A decoder that
// loops forever fails the test at once, at the same point in every run,
// instead of hanging it.
#pragma once

#include <stdint.h>

// Arms the bound for `instructions` more instructions (rounded up to whole
// timer ticks); the report names `decoding`.
void decoding_budget_start(uint64_t instructions, uint32_t decoding);
void decoding_budget_stop();
