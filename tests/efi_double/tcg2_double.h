// EFI_TCG2_PROTOCOL of the double: GetEventLog answers, per log format, a
// status with the log's location and last entry set by the test.
#pragma once

#include <map>
#include <vector>

#include "uefi/efi/tcg2.h"

namespace efi_double {

class Firmware;

class Tcg2Double {
 public:
  struct Answer {
    EFI_STATUS status;
    EFI_PHYSICAL_ADDRESS location;
    EFI_PHYSICAL_ADDRESS last;
  };

  explicit Tcg2Double(Firmware &firmware);
  Tcg2Double(const Tcg2Double &) = delete;
  Tcg2Double &operator=(const Tcg2Double &) = delete;

  EFI_TCG2_PROTOCOL *protocol() { return &shape_.protocol; }
  // Formats without an answer are unsupported (EFI_INVALID_PARAMETER).
  std::map<EFI_TCG2_EVENT_LOG_FORMAT, Answer> answers;
  const std::vector<EFI_TCG2_EVENT_LOG_FORMAT> &requests() const { return requests_; }

 private:
  struct Shape {
    EFI_TCG2_PROTOCOL protocol;
    Tcg2Double *self;
  };

  static EFI_STATUS EFIAPI get_event_log(EFI_TCG2_PROTOCOL *protocol,
                                         EFI_TCG2_EVENT_LOG_FORMAT format,
                                         EFI_PHYSICAL_ADDRESS *location,
                                         EFI_PHYSICAL_ADDRESS *last, BOOLEAN *truncated);

  Firmware &firmware_;
  std::vector<EFI_TCG2_EVENT_LOG_FORMAT> requests_;
  Shape shape_;
};

}  // namespace efi_double
