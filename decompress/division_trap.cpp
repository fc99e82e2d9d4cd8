#include "decompress/division_trap.h"

#include "decompress/report_error.h"

void report_division_by_zero(void) {
  report_error_and_halt("Attempting division by 0!");
}

void division_by_zero_trap(void) {
  report_division_by_zero();
}

int __aeabi_idiv0(int) {
  division_by_zero_trap();
}

long long __aeabi_ldiv0(long long) {
  division_by_zero_trap();
}
