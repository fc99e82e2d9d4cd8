// Freestanding string and memory routines shared by every part of
// the boot program. They keep no state and touch no global variable, so they
// may run before the image's absolute addresses are fixed up.
#pragma once

#include <stddef.h>
#include <stdint.h>

#if __STDC_HOSTED__ && !defined(VELTO_PREFIXED_LIB)
// Host builds of the program's code use the host's C library under the same
// names; only the routines' own tests build them, under a prefix.
#include <stdlib.h>
#include <string.h>
#else

#ifdef __cplusplus
extern "C" {
#endif

// The host tests build these routines under a prefix, so that they can be
// compared with the host's C library without replacing it.
#ifdef VELTO_PREFIXED_LIB
#define LIB_ROUTINE(name) velto_##name
#else
#define LIB_ROUTINE(name) name
#endif

void *LIB_ROUTINE(memcpy)(void *dest, const void *src, size_t n);
void *LIB_ROUTINE(memmove)(void *dest, const void *src, size_t n);
void *LIB_ROUTINE(memset)(void *dest, int value, size_t n);
int LIB_ROUTINE(memcmp)(const void *a, const void *b, size_t n);
void *LIB_ROUTINE(memchr)(const void *s, int c, size_t n);
size_t LIB_ROUTINE(strlen)(const char *s);
size_t LIB_ROUTINE(strnlen)(const char *s, size_t max);
int LIB_ROUTINE(strcmp)(const char *a, const char *b);
int LIB_ROUTINE(strncmp)(const char *a, const char *b, size_t n);
char *LIB_ROUTINE(strchr)(const char *s, int c);
char *LIB_ROUTINE(strrchr)(const char *s, int c);
char *LIB_ROUTINE(strstr)(const char *haystack, const char *needle);

// The C library's name for the same reader, which libfdt calls.
unsigned long LIB_ROUTINE(strtoul)(const char *s, char **end, int base);

#ifdef __cplusplus
}
#endif

#endif
