// CP15 reads of the test kernel. MIDR and SCTLR exist on every core of the
// processor table but only privileged modes may read them; HSCTLR and HVBAR
// exist only with the virtualization extensions and are read in HYP mode
// only. Callers check the mode first.
#pragma once

#include <stdint.h>

#include "entry/arm_modes.h"

#define PSR_MODE_USR 0x10

inline bool psr_mode_is(uint32_t psr, uint32_t mode) { return (psr & PSR_MODE_MASK) == mode; }

inline uint32_t read_midr() {
  uint32_t value;
  asm volatile("mrc p15, 0, %0, c0, c0, 0" : "=r"(value));
  return value;
}

inline uint32_t read_sctlr() {
  uint32_t value;
  asm volatile("mrc p15, 0, %0, c1, c0, 0" : "=r"(value));
  return value;
}

inline uint32_t read_hsctlr() {
  uint32_t value;
  asm volatile("mrc p15, 4, %0, c1, c0, 0" : "=r"(value));
  return value;
}

inline uint32_t read_hvbar() {
  uint32_t value;
  asm volatile("mrc p15, 4, %0, c12, c0, 0" : "=r"(value));
  return value;
}
