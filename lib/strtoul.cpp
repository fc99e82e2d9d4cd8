#include "lib/string_routines.h"
#include "lib/parse_unsigned.h"

// libfdt's only use of the C library's number reader: non-negative numbers
// in unit addresses and paths.
unsigned long LIB_ROUTINE(strtoul)(const char *s, char **end, int base) {
  const char *stop;
  auto value = static_cast<unsigned long>(parse_unsigned(s, &stop, static_cast<unsigned>(base)));
  if (end) *end = const_cast<char *>(stop);
  return value;
}
