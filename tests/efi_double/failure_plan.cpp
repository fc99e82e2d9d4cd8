/*
 * Decides by call number whether a service call fails.
 */
#include "tests/efi_double/failure_plan.h"

namespace efi_double {

void FailurePlan::fail_call(unsigned call, EFI_STATUS status) { single_[call] = status; }

void FailurePlan::fail_from(unsigned call, EFI_STATUS status) {
  from_set_ = true;
  from_ = call;
  from_status_ = status;
}

// A single call's status wins over the range: after fail_from(2, A) and fail_call(3, B), calls 0
// to 4 give success, success, A, B, A.
EFI_STATUS FailurePlan::next() {
  unsigned call = calls_++;
  auto it = single_.find(call);
  if (it != single_.end()) return it->second;
  if (from_set_ && call >= from_) return from_status_;
  return EFI_SUCCESS;
}

}  // namespace efi_double
