// The project's unsigned number reader, shared by the option parsers, the
// C library's strtoul and the host tools.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Reads an unsigned number in `base` (0 picks 16 after "0x"/"0X" followed by
// a hex digit, 8 after a leading '0', else 10). No blanks, no sign; the value
// wraps modulo 2^64. `end`, when given, is set to the first unused byte.
uint64_t parse_unsigned(const char *s, const char **end, unsigned base);

#ifdef __cplusplus
}
#endif
