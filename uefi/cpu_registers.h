// The processor registers that the UEFI road reads: the mode, the control
// register of the current mode and the memory-model feature register. On the
// target these are single coprocessor reads; host tests put values of their
// own behind the same functions.
#pragma once

#include <stdint.h>

#include "entry/arm_modes.h"

uint32_t read_cpsr();
// SCTLR: the system control register of the modes below HYP.
uint32_t read_sctlr();
// HSCTLR: readable only in HYP mode.
uint32_t read_hsctlr();
// ID_MMFR0: bits 3:0 tell which translation-table formats the VMSA has.
uint32_t read_id_mmfr0();

// The control register that governs the mode in `cpsr`: HSCTLR in HYP mode,
// SCTLR in every other mode.
inline bool is_hyp_mode(uint32_t cpsr) { return (cpsr & PSR_MODE_MASK) == PSR_MODE_HYP; }
inline uint32_t read_control_register(uint32_t cpsr) {
  return is_hyp_mode(cpsr) ? read_hsctlr() : read_sctlr();
}
