// The processor as the host tests of the UEFI road want it: the values that
// read_cpsr, read_sctlr, read_hsctlr and read_id_mmfr0 answer, and which of
// them were read. Reset by every fixture.
#pragma once

#include <cstdint>

struct FakeProcessor {
  uint32_t cpsr = 0x600001d3;      // SVC mode, IRQ and FIQ masked
  uint32_t sctlr = 0x00c5187d;     // MMU and caches on
  uint32_t hsctlr = 0x30c51878;    // HYP MMU off
  uint32_t id_mmfr0 = 0x10201105;  // VMSA with the Long-descriptor format
  unsigned sctlr_reads = 0;
  unsigned hsctlr_reads = 0;
  unsigned hsctlr_reads_outside_hyp = 0;
};

extern FakeProcessor fake_processor;

constexpr uint32_t FAKE_CPSR_SVC = 0x600001d3;
constexpr uint32_t FAKE_CPSR_HYP = 0x600001da;
