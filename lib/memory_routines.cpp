#include "lib/string_routines.h"

// Byte-wise on purpose: the code runs with the MMU and caches off on cores
// that fault on unaligned accesses, and none of it is on a hot path except
// the decoder's copies, which are short.

void *LIB_ROUTINE(memcpy)(void *dest, const void *src, size_t n) {
  auto *d = static_cast<unsigned char *>(dest);
  auto *s = static_cast<const unsigned char *>(src);
  while (n--) *d++ = *s++;
  return dest;
}

void *LIB_ROUTINE(memmove)(void *dest, const void *src, size_t n) {
  auto *d = static_cast<unsigned char *>(dest);
  auto *s = static_cast<const unsigned char *>(src);
  if (d <= s || d >= s + n) {
    while (n--) *d++ = *s++;
  } else {
    d += n;
    s += n;
    while (n--) *--d = *--s;
  }
  return dest;
}

void *LIB_ROUTINE(memset)(void *dest, int value, size_t n) {
  auto *d = static_cast<unsigned char *>(dest);
  while (n--) *d++ = static_cast<unsigned char>(value);
  return dest;
}

int LIB_ROUTINE(memcmp)(const void *a, const void *b, size_t n) {
  auto *p = static_cast<const unsigned char *>(a);
  auto *q = static_cast<const unsigned char *>(b);
  for (; n; --n, ++p, ++q) {
    if (*p != *q) return *p < *q ? -1 : 1;
  }
  return 0;
}

void *LIB_ROUTINE(memchr)(const void *s, int c, size_t n) {
  auto *p = static_cast<const unsigned char *>(s);
  for (; n; --n, ++p) {
    if (*p == static_cast<unsigned char>(c)) return const_cast<unsigned char *>(p);
  }
  return nullptr;
}
