// CP15 reads of the test kernel. MIDR and SCTLR exist on every core of the
// processor table but only privileged modes may read them; HSCTLR and HVBAR
// exist only with the virtualization extensions and are read in HYP mode
// only. Callers check the mode first.
#pragma once

#include <stdint.h>

#include "entry/arm_modes.h"

#define PSR_MODE_USR 0x10

inline bool psr_mode_is(uint32_t psr, uint32_t mode) { return (psr & PSR_MODE_MASK) == mode; }

// One CP15 register read: mrc p15, opc1, <value>, crn, crm, opc2.
#define DEFINE_CP15_READ(name, opc1, crn, crm, opc2) \
  inline uint32_t name() { \
    uint32_t value; \
    asm volatile("mrc p15, " #opc1 ", %0, " #crn ", " #crm ", " #opc2 : "=r"(value)); \
    return value; \
  }

DEFINE_CP15_READ(read_midr, 0, c0, c0, 0)
DEFINE_CP15_READ(read_sctlr, 0, c1, c0, 0)
DEFINE_CP15_READ(read_hsctlr, 4, c1, c0, 0)
DEFINE_CP15_READ(read_hvbar, 4, c12, c0, 0)

#undef DEFINE_CP15_READ
