/*
 * Answers variable reads from a list the test fills, following the usual two-step pattern in which
 * a caller first learns the size and then fetches the data. Each call with valid pointers is
 * logged, then may fail by plan, then is matched by name and vendor together.
 */
#include "tests/efi_double/variable_double.h"

#include <string.h>

#include "tests/efi_double/firmware.h"

namespace efi_double {

VariableDouble *VariableDouble::active_ = nullptr;

VariableDouble::VariableDouble(Firmware &firmware) : firmware_(firmware) {
  active_ = this;
  firmware.runtime_services.GetVariable = get_variable;
}

VariableDouble::~VariableDouble() { active_ = nullptr; }

// Appends without looking for an earlier entry; where name and vendor repeat, get_variable answers
// from the entry set first.
void VariableDouble::set(const std::u16string &name, const EFI_GUID &vendor, UINT32 attributes,
                         const std::vector<UINT8> &data) {
  variables_.push_back({name, vendor, attributes, data});
}

EFI_STATUS EFIAPI VariableDouble::get_variable(const CHAR16 *name, const EFI_GUID *vendor,
                                               UINT32 *attributes, UINTN *size, VOID *data) {
  VariableDouble &self = *active_;
  if (!name || !vendor || !size) {
    self.firmware_.report("GetVariable: NULL argument");
    return EFI_INVALID_PARAMETER;
  }
  // Logged before the search, because *size is overwritten below and the log must hold the value
  // on entry.
  self.reads_.push_back({name, *vendor, attributes != nullptr, *size});
  EFI_STATUS failure = self.get_plan.next();
  if (failure != EFI_SUCCESS) return failure;
  for (const Variable &variable : self.variables_) {
    if (variable.name != name || !same_guid(variable.vendor, *vendor)) continue;
    // Tested before data, so a size query may pass NULL: with *size 0 and 5 bytes stored, it gets
    // *size 5 and EFI_BUFFER_TOO_SMALL.
    if (*size < variable.data.size()) {
      *size = variable.data.size();
      return EFI_BUFFER_TOO_SMALL;
    }
    if (!data) {
      self.firmware_.report("GetVariable: NULL data");
      return EFI_INVALID_PARAMETER;
    }
    memcpy(data, variable.data.data(), variable.data.size());
    *size = variable.data.size();
    if (attributes) *attributes = variable.attributes;
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

}  // namespace efi_double
