// Looking up a configuration table of the firmware by its GUID.
#pragma once

#include "uefi/efi/types.h"

// The first table in table order listed under `guid`, or NULL.
VOID *find_config_table(EFI_GUID guid);
