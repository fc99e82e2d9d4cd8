// In HYP mode: the HYP system control register and the HYP vector base, with
// the eight vector words found there, so that a host test can tell which
// vector table the boot program left in force.
#include "tests/kernel/checks/kernel_check.h"
#include "tests/kernel/processor_registers.h"

namespace {
constexpr unsigned HYP_VECTOR_SLOTS = 8;
}

void check_hyp_registers(ReportLine &report, const EntryState &state) {
  if (!psr_mode_is(state.cpsr, PSR_MODE_HYP)) return;
  uint32_t hvbar = read_hvbar();
  report.add_hex("hsctlr", read_hsctlr());
  report.add_hex("hvbar", hvbar);
  report.add_hex_list("hvbar_table", reinterpret_cast<const uint32_t *>(hvbar), HYP_VECTOR_SLOTS);
}
