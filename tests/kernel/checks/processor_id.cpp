// Which processor this is and how its system control register was left.
// User mode cannot read CP15: the fields then say so.
#include "tests/kernel/checks/kernel_check.h"
#include "tests/kernel/processor_registers.h"

void check_processor_id(ReportLine &report, const EntryState &state) {
  if (psr_mode_is(state.cpsr, PSR_MODE_USR)) {
    report.add_text("midr", "unreadable");
    report.add_text("sctlr", "unreadable");
    return;
  }
  report.add_hex("midr", read_midr());
  report.add_hex("sctlr", read_sctlr());
}
