// ConOut of the double: every OutputString call is kept as one piece of
// UTF-16 text, so tests see how the text was split.
#pragma once

#include <string>
#include <vector>

#include "tests/efi_double/failure_plan.h"
#include "uefi/efi/simple_text_output.h"

namespace efi_double {

class Firmware;

class ConsoleDouble {
 public:
  explicit ConsoleDouble(Firmware &firmware);
  ~ConsoleDouble();
  ConsoleDouble(const ConsoleDouble &) = delete;
  ConsoleDouble &operator=(const ConsoleDouble &) = delete;

  // All pieces written so far, in order.
  const std::vector<std::u16string> &pieces() const { return pieces_; }
  // The pieces joined.
  std::u16string text() const;
  // The pieces joined as UTF-8 (a lone surrogate becomes U+FFFD), for
  // comparing with the program's own texts.
  std::string utf8() const;
  void clear() { pieces_.clear(); }

  // OutputString answers these statuses; the text is kept all the same.
  FailurePlan output_plan;

  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL protocol;

 private:
  static EFI_STATUS EFIAPI output_string(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *self,
                                         const CHAR16 *text);

  Firmware &firmware_;
  std::vector<std::u16string> pieces_;
  static ConsoleDouble *active_;
};

// UTF-8 form of UTF-16 text; a surrogate without its partner becomes U+FFFD.
std::string utf16_to_utf8(const std::u16string &text);

}  // namespace efi_double
