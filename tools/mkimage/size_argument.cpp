/*
 * Turns the text of a size option into a 32-bit number in two stages: the spelling is checked
 * first, so that the number reader gets only digits of the base already chosen, and the range is
 * checked on its result.
 */
#include "tools/mkimage/size_argument.h"

#include <stdexcept>

#include "lib/char_class.h"
#include "lib/parse_unsigned.h"

namespace {

bool all_of_class(const std::string &digits, bool (*in_class)(char)) {
  // A bare "0x" leaves no digits and is refused here.
  if (digits.empty()) return false;
  for (char c : digits)
    if (!in_class(c)) return false;
  return true;
}

}  // namespace

uint32_t parse_size_argument(const std::string &option, const std::string &text) {
  const std::string what = option + " " + text + ": ";
  const bool hex = text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  if (!all_of_class(digits, hex ? is_hex_digit : is_digit))
    throw std::runtime_error(what + "not a decimal or 0x-hexadecimal number");
  if (!hex && digits.size() > 1 && digits[0] == '0')
    throw std::runtime_error(what +
                             "a leading zero could mean octal; write the size in decimal "
                             "without it, or in hexadecimal after 0x");
  // The reader wraps at 64 bits: only digits past the leading zeros count,
  // and no more than 32 bits' worth of them are ever read.
  size_t significant = digits.find_first_not_of('0');
  if (significant == std::string::npos) return 0;
  // Ten decimal digits give at most 9999999999, so the read cannot wrap; a longer number becomes
  // UINT64_MAX and fails the check below, as 4294967296 does after being read.
  uint64_t value = digits.size() - significant > (hex ? 8 : 10)
                       ? UINT64_MAX
                       : parse_unsigned(digits.c_str() + significant, nullptr, hex ? 16 : 10);
  if (value > UINT32_MAX)
    throw std::runtime_error(what + "more than 32 bits (at most 4294967295 or 0xffffffff)");
  return static_cast<uint32_t>(value);
}
