/*
 * Hands out queued key strokes one by one, and ties the wait event to the same queue, so that both
 * agree on whether a key is there. The static reader finds its object through active_.
 */
#include "tests/efi_double/text_input_double.h"

#include "tests/efi_double/event_double.h"
#include "tests/efi_double/firmware.h"

namespace efi_double {

TextInputDouble *TextInputDouble::active_ = nullptr;

TextInputDouble::TextInputDouble(Firmware &firmware, EventDouble &events)
    : protocol(), firmware_(firmware) {
  active_ = this;
  protocol.ReadKeyStroke = read_key_stroke;
  // The condition reads keys through this, so the event must not be evaluated once this object is
  // gone.
  protocol.WaitForKey = events.make_event([this] { return !keys.empty(); });
  firmware.table.ConIn = &protocol;
}

TextInputDouble::~TextInputDouble() { active_ = nullptr; }

EFI_STATUS EFIAPI TextInputDouble::read_key_stroke(EFI_SIMPLE_TEXT_INPUT_PROTOCOL *self,
                                                   EFI_INPUT_KEY *key) {
  TextInputDouble &input = *active_;
  ++input.reads_;
  if (self != &input.protocol || !key) {
    input.firmware_.report("ReadKeyStroke: This is not ConIn, or NULL key");
    return EFI_INVALID_PARAMETER;
  }
  // A planned failure returns before the queue is touched, so the key stays for the next read.
  EFI_STATUS failure = input.read_plan.next();
  if (failure != EFI_SUCCESS) return failure;
  if (input.keys.empty()) return EFI_NOT_READY;
  *key = input.keys.front();
  input.keys.pop_front();
  return EFI_SUCCESS;
}

}  // namespace efi_double
