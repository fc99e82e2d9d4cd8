// One entry of the system table's configuration table: a vendor GUID and the
// address of the table that it names.
#pragma once

#include "uefi/efi/types.h"

struct EFI_CONFIGURATION_TABLE {
  EFI_GUID VendorGuid;
  VOID *VendorTable;
};

static_assert(sizeof(VOID *) != 4 || sizeof(EFI_CONFIGURATION_TABLE) == 20,
              "a configuration-table entry is 20 bytes");
