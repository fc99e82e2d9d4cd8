// GetVariable of the double over a store of named variables.
#pragma once

#include <string>
#include <vector>

#include "tests/efi_double/failure_plan.h"
#include "uefi/efi/runtime_services.h"

namespace efi_double {

class Firmware;

// The static get_variable has no object argument and reaches this one through active_, which the
// constructor sets and the destructor clears. GetVariable must therefore be called only while the
// double lives.
class VariableDouble {
 public:
  struct Read {
    std::u16string name;
    EFI_GUID vendor;
    // Whether the caller passed a pointer for the attributes, not whether any were returned.
    bool wants_attributes;
    UINTN size_in;
  };

  explicit VariableDouble(Firmware &firmware);
  ~VariableDouble();
  VariableDouble(const VariableDouble &) = delete;
  VariableDouble &operator=(const VariableDouble &) = delete;

  void set(const std::u16string &name, const EFI_GUID &vendor, UINT32 attributes,
           const std::vector<UINT8> &data);
  // Every GetVariable call, in order.
  const std::vector<Read> &reads() const { return reads_; }

  // Asked after the NULL checks and before the lookup, so a planned failure wins even for a
  // variable that is not set.
  FailurePlan get_plan;

 private:
  struct Variable {
    std::u16string name;
    EFI_GUID vendor;
    UINT32 attributes;
    std::vector<UINT8> data;
  };

  static EFI_STATUS EFIAPI get_variable(const CHAR16 *name, const EFI_GUID *vendor,
                                        UINT32 *attributes, UINTN *size, VOID *data);

  Firmware &firmware_;
  // Searched from the front, in the order of the set calls.
  std::vector<Variable> variables_;
  std::vector<Read> reads_;
  static VariableDouble *active_;
};

}  // namespace efi_double
