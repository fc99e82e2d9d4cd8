// The firmware's system table, stored by the UEFI entry before anything else
// and read by every step of the UEFI road to reach the firmware.
#pragma once

#include "uefi/efi/system_table.h"

extern EFI_SYSTEM_TABLE *system_table;
