/*
 * Keeps the configuration table in a vector and serves InstallConfigurationTable from it. The
 * service has no context argument, so it finds its object through the static active_, which the
 * constructor sets and the destructor clears. Each change of entries_ must be followed by
 * publish().
 */
#include "tests/efi_double/config_table_double.h"

#include <string.h>

#include "tests/efi_double/firmware.h"

namespace efi_double {

ConfigTableDouble *ConfigTableDouble::active_ = nullptr;

bool same_guid(const EFI_GUID &a, const EFI_GUID &b) { return memcmp(&a, &b, sizeof(a)) == 0; }

ConfigTableDouble::ConfigTableDouble(Firmware &firmware) : firmware_(firmware) {
  active_ = this;
  firmware.boot_services.InstallConfigurationTable = install_configuration_table;
  publish();
}

ConfigTableDouble::~ConfigTableDouble() { active_ = nullptr; }

// Adding an entry may move the vector's storage, and adding or erasing changes the count, so the
// system table would show a stale pointer or number without this.
void ConfigTableDouble::publish() {
  firmware_.table.NumberOfTableEntries = entries_.size();
  firmware_.table.ConfigurationTable = entries_.empty() ? nullptr : entries_.data();
}

void ConfigTableDouble::add(const EFI_GUID &guid, VOID *table) {
  entries_.push_back({guid, table});
  publish();
}

VOID *ConfigTableDouble::find(const EFI_GUID &guid) const {
  for (const EFI_CONFIGURATION_TABLE &entry : entries_)
    if (same_guid(entry.VendorGuid, guid)) return entry.VendorTable;
  return nullptr;
}

// As UEFI firmware does it: a table replaces the entry of its GUID
// or is added; NULL removes the entry, or answers EFI_NOT_FOUND.
EFI_STATUS EFIAPI ConfigTableDouble::install_configuration_table(const EFI_GUID *guid,
                                                                 VOID *table) {
  ConfigTableDouble &self = *active_;
  if (!guid) {
    self.firmware_.report("InstallConfigurationTable: NULL GUID");
    return EFI_INVALID_PARAMETER;
  }
  // Logged before the plan is asked, so that calls made to fail are recorded too. A NULL GUID is
  // neither logged nor counted by the plan.
  self.installs_.push_back({*guid, table});
  EFI_STATUS failure = self.install_plan.next();
  if (failure != EFI_SUCCESS) return failure;
  // Only the first entry with the GUID is changed; later duplicates from add() stay.
  for (auto it = self.entries_.begin(); it != self.entries_.end(); ++it) {
    if (!same_guid(it->VendorGuid, *guid)) continue;
    if (table) it->VendorTable = table;
    else self.entries_.erase(it);
    self.publish();
    return EFI_SUCCESS;
  }
  if (!table) return EFI_NOT_FOUND;
  self.entries_.push_back({*guid, table});
  self.publish();
  return EFI_SUCCESS;
}

}  // namespace efi_double
