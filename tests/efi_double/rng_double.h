// EFI_RNG_PROTOCOL of the double: GetRNG fills the buffer with a counting
// pattern, from the raw algorithm only when `raw_supported`, from the
// default one (NULL) always; any other algorithm is unsupported.
#pragma once

#include <vector>

#include "tests/efi_double/failure_plan.h"
#include "uefi/efi/rng.h"

namespace efi_double {

class Firmware;

class RngDouble {
 public:
  struct Call {
    bool raw;  // false: the default algorithm
    UINTN length;
  };

  explicit RngDouble(Firmware &firmware);
  RngDouble(const RngDouble &) = delete;
  RngDouble &operator=(const RngDouble &) = delete;

  EFI_RNG_PROTOCOL *protocol() { return &shape_.protocol; }
  const std::vector<Call> &calls() const { return calls_; }
  // The first byte written by the next call; each call starts 0x40 higher.
  UINT8 next_pattern = 0x10;
  bool raw_supported = true;

  FailurePlan get_plan;

 private:
  struct Shape {
    EFI_RNG_PROTOCOL protocol;
    RngDouble *self;
  };

  static EFI_STATUS EFIAPI get_rng(EFI_RNG_PROTOCOL *protocol, const EFI_RNG_ALGORITHM *algorithm,
                                   UINTN length, UINT8 *value);

  Firmware &firmware_;
  std::vector<Call> calls_;
  Shape shape_;
};

}  // namespace efi_double
