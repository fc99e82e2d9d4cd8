// The memory-reservation table: an empty list through which the kernel
// learns that the boot program asks it to keep no memory aside.
#pragma once

#include "uefi/efi/types.h"

// 888eb0c6-8ede-4ff5-a8f0-9aee5cb977c2
constexpr EFI_GUID VELTO_EFI_MEMRESERVE_TABLE_GUID = {
    0x888eb0c6, 0x8ede, 0x4ff5, {0xa8, 0xf0, 0x9a, 0xee, 0x5c, 0xb9, 0x77, 0xc2}};

struct MemReserveTable {
  UINT32 size;
  UINT32 count;
  UINT64 next;
};

static_assert(sizeof(MemReserveTable) == 16, "MemReserveTable is 16 bytes");

// Installs an empty table. A failure is reported and the boot goes on
// without it.
void install_mem_reserve_table();
