// What the entry code saw before it touched anything, in the order in which
// entry.S stores it on the stack.
#pragma once

#include <stdint.h>

struct EntryState {
  uint32_t r0;
  uint32_t r1;
  uint32_t r2;
  uint32_t cpsr;
  uint32_t entry;       // run-time address of the kernel's first instruction
  uint32_t image_size;  // the header's image size, or 0 when it is implausible
};

static_assert(sizeof(EntryState) == 24, "entry.S stores six words");
