// Whole 4 KiB pages of loader data, allocated below a limit and given back by
// byte size.
#pragma once

#include "uefi/efi/types.h"

// Allocates `size` bytes rounded up to whole pages of EfiLoaderData that end
// at or below `max` (inclusive). *addr is written only on success.
EFI_STATUS allocate_pages_below(UINT32 size, UINT32 *addr, UINT32 max);

// Frees the pages holding `size` bytes at `addr`; size 0 frees nothing.
void free_pages_range(UINT32 size, UINT32 addr);
