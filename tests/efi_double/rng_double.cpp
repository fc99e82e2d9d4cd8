/*
 * Fills buffers with a predictable byte pattern and logs each request before judging it, so
 * refused calls appear in the log too. A missing buffer is reported first, then the failure plan
 * is asked, and only then is the algorithm checked.
 */
#include "tests/efi_double/rng_double.h"

#include "tests/efi_double/firmware.h"

namespace efi_double {

RngDouble::RngDouble(Firmware &firmware) : firmware_(firmware), shape_() {
  shape_.protocol.GetRNG = get_rng;
  shape_.self = this;
}

EFI_STATUS EFIAPI RngDouble::get_rng(EFI_RNG_PROTOCOL *protocol,
                                     const EFI_RNG_ALGORITHM *algorithm, UINTN length,
                                     UINT8 *value) {
  RngDouble &self = *reinterpret_cast<Shape *>(protocol)->self;
  // False for an unknown algorithm as well as for NULL; the later check tells the two apart.
  const bool raw = algorithm && same_guid(*algorithm, EFI_RNG_ALGORITHM_RAW);
  self.calls_.push_back({raw, length});
  if (!value || length == 0) {
    self.firmware_.report("GetRNG: no buffer");
    return EFI_INVALID_PARAMETER;
  }
  EFI_STATUS failure = self.get_plan.next();
  if (failure != EFI_SUCCESS) return failure;
  if (algorithm && (!raw || !self.raw_supported)) return EFI_UNSUPPORTED;
  for (UINTN i = 0; i < length; ++i) value[i] = static_cast<UINT8>(self.next_pattern + i);
  // Calls start at 0x10, 0x50, 0x90 and 0xd0, then the UINT8 wraps and the fifth starts at 0x10
  // again. Failed calls leave the pattern where it was.
  self.next_pattern = static_cast<UINT8>(self.next_pattern + 0x40);
  return EFI_SUCCESS;
}

}  // namespace efi_double
