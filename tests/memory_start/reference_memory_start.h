// The memory start a tree should give, worked out apart from the boot
// program's walk: the tree's banks are collected first and the rule is then
// applied to them in a few lines. The host table checks it against its
// expected starts, and the fuzzer checks the program against it, so that a
// fault in the walk is caught on both.
#pragma once

#include <cstdint>

// As validate_memory_start, with the tree read through libfdt.
uint32_t reference_memory_start(uint32_t guess, const void *tree);
