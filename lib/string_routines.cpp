/*
 * Byte-at-a-time string scans that end at the NUL or at a given length; strcmp and strstr are
 * built on strncmp.
 */
#include "lib/string_routines.h"

size_t LIB_ROUTINE(strlen)(const char *s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

size_t LIB_ROUTINE(strnlen)(const char *s, size_t max) {
  size_t n = 0;
  while (n < max && s[n]) ++n;
  return n;
}

int LIB_ROUTINE(strncmp)(const char *a, const char *b, size_t n) {
  for (; n; --n, ++a, ++b) {
    // Unsigned, so bytes from 0x80 up sort above ASCII.
    auto x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x != y) return x < y ? -1 : 1;
    if (!x) break;
  }
  return 0;
}

int LIB_ROUTINE(strcmp)(const char *a, const char *b) {
  return LIB_ROUTINE(strncmp)(a, b, static_cast<size_t>(-1));
}

char *LIB_ROUTINE(strchr)(const char *s, int c) {
  for (;; ++s) {
    // Tested before the NUL, so searching for 0 returns the terminator.
    if (*s == static_cast<char>(c)) return const_cast<char *>(s);
    if (!*s) return nullptr;
  }
}

char *LIB_ROUTINE(strrchr)(const char *s, int c) {
  const char *last = nullptr;
  for (;; ++s) {
    if (*s == static_cast<char>(c)) last = s;
    if (!*s) return const_cast<char *>(last);
  }
}

char *LIB_ROUTINE(strstr)(const char *haystack, const char *needle) {
  size_t n = LIB_ROUTINE(strlen)(needle);
  for (; *haystack; ++haystack) {
    if (!LIB_ROUTINE(strncmp)(haystack, needle, n)) return const_cast<char *>(haystack);
  }
  // Reached with the haystack used up; an empty needle then matches at its NUL.
  return n == 0 ? const_cast<char *>(haystack) : nullptr;
}
