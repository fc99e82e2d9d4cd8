// The configuration table of the double and InstallConfigurationTable: the
// system table's NumberOfTableEntries and ConfigurationTable always show
// the current entries.
#pragma once

#include <vector>

#include "tests/efi_double/failure_plan.h"
#include "uefi/efi/config_table.h"

namespace efi_double {

class Firmware;

class ConfigTableDouble {
 public:
  struct Install {
    EFI_GUID guid;
    VOID *table;
  };

  explicit ConfigTableDouble(Firmware &firmware);
  ~ConfigTableDouble();
  ConfigTableDouble(const ConfigTableDouble &) = delete;
  ConfigTableDouble &operator=(const ConfigTableDouble &) = delete;

  // Appends an entry as the firmware would have it at start, duplicates
  // allowed.
  void add(const EFI_GUID &guid, VOID *table);
  // The table of the first entry with this GUID, or NULL.
  VOID *find(const EFI_GUID &guid) const;
  const std::vector<EFI_CONFIGURATION_TABLE> &entries() const { return entries_; }
  // Every InstallConfigurationTable call, the failed ones included.
  const std::vector<Install> &installs() const { return installs_; }

  FailurePlan install_plan;

 private:
  static EFI_STATUS EFIAPI install_configuration_table(const EFI_GUID *guid, VOID *table);
  void publish();

  Firmware &firmware_;
  std::vector<EFI_CONFIGURATION_TABLE> entries_;
  std::vector<Install> installs_;
  static ConfigTableDouble *active_;
};

bool same_guid(const EFI_GUID &a, const EFI_GUID &b);

}  // namespace efi_double
