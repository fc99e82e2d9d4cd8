#include "uefi/console/decimal_digits.h"

void put_decimal_4(char *end, uint32_t value) {
  for (int i = 0; i < 3; ++i) {
    // (r * 0xccd) >> 15 equals r / 10 for every r below 16389.
    uint32_t quotient = (value * 0xccdu) >> 15;
    *--end = static_cast<char>('0' + (value - 10 * quotient));
    value = quotient;
  }
  *--end = static_cast<char>('0' + value);
}

uint32_t put_decimal_step(char *end, uint32_t value) {
  // The high word of value * 0x346dc5d7, shifted right by 11, is value / 10000.
  uint32_t quotient = static_cast<uint32_t>((static_cast<uint64_t>(value) * 0x346dc5d7u) >> 43);
  put_decimal_4(end, value - 10000 * quotient);
  return quotient;
}

char *put_decimal_digits(char *end, uint64_t value) {
  // Five base-10000 groups from four 16-bit pieces, with
  // 2^16 = 6*10^4 + 5536, 2^32 = 42*10^8 + 9496*10^4 + 7296 and
  // 2^48 = 281*10^12 + 4749*10^8 + 7671*10^4 + 656. No sum reaches 2^32.
  uint32_t a0 = static_cast<uint32_t>(value) & 0xffff;
  uint32_t a1 = static_cast<uint32_t>(value >> 16) & 0xffff;
  uint32_t a2 = static_cast<uint32_t>(value >> 32) & 0xffff;
  uint32_t a3 = static_cast<uint32_t>(value >> 48);

  uint32_t carry = put_decimal_step(end, a0 + 5536 * a1 + 7296 * a2 + 656 * a3);
  carry = put_decimal_step(end - 4, carry + 6 * a1 + 9496 * a2 + 7671 * a3);
  carry = put_decimal_step(end - 8, carry + 42 * a2 + 4749 * a3);
  carry = put_decimal_step(end - 12, carry + 281 * a3);
  put_decimal_4(end - 16, carry);

  char *first = end - 20;
  while (*first == '0') ++first;
  return first;
}
