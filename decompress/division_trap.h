// The zero-divisor hook of the integer-division run-time routines: a
// division by zero anywhere in the program, on either road, ends in a report
// and a halt instead of a made-up quotient.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// report_error_and_halt("Attempting division by 0!").
[[noreturn]] void report_division_by_zero(void);

// The hook that both names below lead to.
[[noreturn]] void division_by_zero_trap(void);

// The names under which the compiler's division routines call the hook
// (32-bit and 64-bit division). They replace the compiler library's own
// versions, which return and let the division yield a value.
int __aeabi_idiv0(int return_value);
long long __aeabi_ldiv0(long long return_value);

#ifdef __cplusplus
}
#endif
