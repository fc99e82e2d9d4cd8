// The registers the kernel was entered with, and where it was entered.
#include "tests/kernel/checks/kernel_check.h"

void check_entry_registers(ReportLine &report, const EntryState &state) {
  report.add_hex("r0", state.r0);
  report.add_hex("r1", state.r1);
  report.add_hex("r2", state.r2);
  report.add_hex("cpsr", state.cpsr);
  report.add_hex("entry", state.entry);
}
