// Page allocation at or above a minimum address, in the first free region
// of the memory map that can hold it.
#pragma once

#include "uefi/efi/types.h"

// Allocates `size` bytes (whole pages of EfiLoaderData) at the start of the
// first conventional-memory region, in map order, that holds them from
// max(region start, `minimum`) rounded up to `alignment` (a power of two;
// below 4096 counts as 4096) and where the firmware grants that address.
// Only allocations that end at or below 4 GiB are made, so the 32-bit
// *address is exact; it is written only on success. EFI_NOT_FOUND when no
// region fits, or the memory map's failure status.
EFI_STATUS allocate_lowest_above(UINT32 size, UINT32 alignment, UINT32 *address, UINT32 minimum);
