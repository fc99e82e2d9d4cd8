// A bounded formatter with the contract of vsnprintf for the conversions
// c d i o p s u x X (flags - + space # 0, width and precision with '*',
// qualifiers h hh l ll), where %ls and %lc take UTF-16 text and write UTF-8.
// It divides nowhere, allocates nothing and keeps no state.
#pragma once

#include <stdarg.h>
#include <stdint.h>

// Stores at most `size` bytes, always NUL-terminated when size is not 0, and
// returns the length of the complete output. A multi-byte character from
// UTF-16 text is stored whole or not at all. An unsupported conversion ends
// the output where it stands.
int32_t format_print_va(char *buffer, uint32_t size, const char *format, va_list args);
int32_t format_print(char *buffer, uint32_t size, const char *format, ...);
