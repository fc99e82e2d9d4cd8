// The environment that libfdt's headers expect, for the freestanding target:
// fixed-width types, the big-endian cell conversions and the string routines
// of lib/ in place of a C library.
#pragma once

#include <limits.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "lib/string_routines.h"

typedef uint16_t fdt16_t;
typedef uint32_t fdt32_t;
typedef uint64_t fdt64_t;

// Shifts rather than __builtin_bswap: for ARMv4 code compiled for size the
// builtins become calls into libgcc.
static inline uint32_t fdt_swap32(uint32_t x) {
  return (x >> 24) | ((x >> 8) & 0xff00u) | ((x << 8) & 0xff0000u) | (x << 24);
}
static inline uint16_t fdt16_to_cpu(fdt16_t x) { return (uint16_t)((x >> 8) | (x << 8)); }
static inline fdt16_t cpu_to_fdt16(uint16_t x) { return fdt16_to_cpu(x); }
static inline uint32_t fdt32_to_cpu(fdt32_t x) { return fdt_swap32(x); }
static inline fdt32_t cpu_to_fdt32(uint32_t x) { return fdt_swap32(x); }
static inline uint64_t fdt64_to_cpu(fdt64_t x) {
  return ((uint64_t)fdt_swap32((uint32_t)x) << 32) | fdt_swap32((uint32_t)(x >> 32));
}
static inline fdt64_t cpu_to_fdt64(uint64_t x) { return fdt64_to_cpu(x); }
