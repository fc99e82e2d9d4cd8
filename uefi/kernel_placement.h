// Where the kernel goes on the UEFI road: a 2 MiB-aligned kernel base, the
// 32 MiB kernel reserve from 0x3000 above it, and the kernel execution
// address 0x8000 above it.
#pragma once

#include "entry/arm_modes.h"
#include "uefi/efi/types.h"

constexpr UINT32 KERNEL_RESERVE_SIZE = 0x2000000;
constexpr UINT32 KERNEL_BASE_ALIGN = 0x200000;
// From the kernel base to the reserve; also the largest offset into a 2 MiB
// block at which the allocation is still rounded down to the block.
constexpr UINT32 KERNEL_BASE_SLACK = 0x3000;

// Reserves the kernel's memory and reports the execution address and the
// reserve (address and size, for release by the caller). A kernel whose
// image and zero-initialised data do not fit between the execution address
// and the end of the reserve is refused (EFI_BAD_BUFFER_SIZE) before
// anything is allocated. On failure nothing is written, nothing stays
// allocated and the failure has been reported.
EFI_STATUS place_kernel(UINT32 *execution_address, UINT32 *reserve_address, UINT32 *reserve_size);
