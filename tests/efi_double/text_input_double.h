// ConIn of the double: a queue of key strokes; its WaitForKey event is
// signalled while a key is queued.
#pragma once

#include <deque>

#include "tests/efi_double/failure_plan.h"
#include "uefi/efi/simple_text_input.h"

namespace efi_double {

class Firmware;
class EventDouble;

class TextInputDouble {
 public:
  TextInputDouble(Firmware &firmware, EventDouble &events);
  ~TextInputDouble();
  TextInputDouble(const TextInputDouble &) = delete;
  TextInputDouble &operator=(const TextInputDouble &) = delete;

  std::deque<EFI_INPUT_KEY> keys;
  unsigned reads() const { return reads_; }

  FailurePlan read_plan;

  EFI_SIMPLE_TEXT_INPUT_PROTOCOL protocol;

 private:
  static EFI_STATUS EFIAPI read_key_stroke(EFI_SIMPLE_TEXT_INPUT_PROTOCOL *self,
                                           EFI_INPUT_KEY *key);

  Firmware &firmware_;
  unsigned reads_ = 0;
  static TextInputDouble *active_;
};

}  // namespace efi_double
