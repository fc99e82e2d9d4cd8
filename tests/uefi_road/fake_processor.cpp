/*
 * Answers register reads from one settable record, counting control-register reads.
 */
#include "tests/uefi_road/fake_processor.h"

#include "uefi/cpu_registers.h"

FakeProcessor fake_processor;

uint32_t read_cpsr() { return fake_processor.cpsr; }

uint32_t read_sctlr() {
  ++fake_processor.sctlr_reads;
  return fake_processor.sctlr;
}

uint32_t read_hsctlr() {
  ++fake_processor.hsctlr_reads;
  // Judged by the faked CPSR at the moment of the read, so set the mode first.
  if (!is_hyp_mode(fake_processor.cpsr)) ++fake_processor.hsctlr_reads_outside_hyp;
  return fake_processor.hsctlr;
}

uint32_t read_id_mmfr0() { return fake_processor.id_mmfr0; }
