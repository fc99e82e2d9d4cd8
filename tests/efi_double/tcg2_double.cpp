/*
 * Looks up the answer the test prepared for the requested log format and copies it to the caller.
 * The format is logged before any check, so rejected calls are counted as well.
 */
#include "tests/efi_double/tcg2_double.h"

#include "tests/efi_double/firmware.h"

namespace efi_double {

Tcg2Double::Tcg2Double(Firmware &firmware) : firmware_(firmware), shape_() {
  shape_.protocol.GetEventLog = get_event_log;
  shape_.self = this;
}

EFI_STATUS EFIAPI Tcg2Double::get_event_log(EFI_TCG2_PROTOCOL *protocol,
                                            EFI_TCG2_EVENT_LOG_FORMAT format,
                                            EFI_PHYSICAL_ADDRESS *location,
                                            EFI_PHYSICAL_ADDRESS *last, BOOLEAN *truncated) {
  // Valid because protocol is the first member of Shape; self then leads to the object.
  Tcg2Double &self = *reinterpret_cast<Shape *>(protocol)->self;
  self.requests_.push_back(format);
  if (!location || !last || !truncated) {
    self.firmware_.report("GetEventLog: NULL argument");
    return EFI_INVALID_PARAMETER;
  }
  auto it = self.answers.find(format);
  if (it == self.answers.end()) return EFI_INVALID_PARAMETER;
  // The outputs are left untouched on a failure status, so the caller must not read them then.
  if (it->second.status != EFI_SUCCESS) return it->second.status;
  *location = it->second.location;
  *last = it->second.last;
  *truncated = EFI_FALSE;
  return EFI_SUCCESS;
}

}  // namespace efi_double
