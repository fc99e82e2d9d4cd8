// The PE/COFF entry point of the boot image: the whole UEFI boot as one
// sequence, from the firmware's call to the re-entry into the entry code.
#pragma once

#include "uefi/efi/system_table.h"
#include "uefi/efi/types.h"

// Returns to the firmware only when a step fails before boot services have
// been left, with that step's status and after releasing what it had taken;
// on success it ends in uefi_reentry and never returns.
extern "C" EFI_STATUS uefi_entry(EFI_HANDLE image_handle, EFI_SYSTEM_TABLE *table);

// The highest address of the initial RAM disk for a kernel at
// `kernel_execution_address`: 512 MiB above its 4 MiB block.
UINT32 initrd_hard_limit(UINT32 kernel_execution_address);
