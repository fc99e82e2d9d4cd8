#include "uefi/config_tables.h"

#include "lib/string_routines.h"
#include "uefi/system_table.h"

VOID *find_config_table(EFI_GUID guid) {
  UINTN count = system_table->NumberOfTableEntries;
  const EFI_CONFIGURATION_TABLE *tables = system_table->ConfigurationTable;
  for (UINTN i = 0; i < count; ++i) {
    if (memcmp(&tables[i].VendorGuid, &guid, sizeof(guid)) == 0) return tables[i].VendorTable;
  }
  return nullptr;
}
