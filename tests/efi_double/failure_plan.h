// Failures injected into a firmware service of the double: chosen calls
// answer a status of the test's choosing instead of doing their work.
#pragma once

#include <map>

#include "uefi/efi/types.h"

namespace efi_double {

class FailurePlan {
 public:
  // The call with this number (0 is the first call of the service) fails.
  void fail_call(unsigned call, EFI_STATUS status);
  // Every call from this number on fails.
  void fail_from(unsigned call, EFI_STATUS status);

  // Counts one call and returns the status it must fail with, or
  // EFI_SUCCESS when it is to do its work.
  EFI_STATUS next();
  unsigned calls() const { return calls_; }

 private:
  unsigned calls_ = 0;
  std::map<unsigned, EFI_STATUS> single_;
  bool from_set_ = false;
  unsigned from_ = 0;
  EFI_STATUS from_status_ = EFI_SUCCESS;
};

}  // namespace efi_double
