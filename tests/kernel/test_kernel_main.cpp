// The test kernel: runs every check of checks/check_list.h, prints the one
// report line through semihosting and ends the QEMU session.
#include "tests/kernel/checks/kernel_check.h"
#include "tests/kernel/semihosting.h"

extern "C" [[noreturn]] void test_kernel_main(const EntryState *state) {
  ReportLine report;
#define VELTO_KERNEL_CHECK(name) check_##name(report, *state);
#include "tests/kernel/checks/check_list.h"
#undef VELTO_KERNEL_CHECK
  semihosting_write0(report.finish());
  semihosting_exit();
}
