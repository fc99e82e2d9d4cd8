// Decimal digits without division: the target processors need not have a
// divide instruction, so quotients come from multiplications and shifts.
#pragma once

#include <stdint.h>

// Writes the four decimal digits of `value` (below 10000), leading zeros
// included, into the four bytes before `end`.
void put_decimal_4(char *end, uint32_t value);

// Writes value mod 10000 as four digits before `end`; returns value div
// 10000. Exact for every value up to 1,128,869,998.
uint32_t put_decimal_step(char *end, uint32_t value);

// Writes the decimal digits of a non-zero `value` into the 20 bytes before
// `end` and returns its most significant digit, past the leading zeros.
char *put_decimal_digits(char *end, uint64_t value);
