// The boot heap behind the boot stack, which the decompression uses after
// the re-entry. It lies beyond the image size that the firmware allocated
// for the image, so on the UEFI road the boot program takes those pages
// itself, before any other allocation of its own could land on them.
#pragma once

#include "uefi/efi/types.h"

// Allocates the whole pages that hold the boot heap beyond the image's own
// allocation, at exactly that address, as EfiLoaderData; *address and *size
// receive them for release by the caller. A refusal is reported and its
// status returned, with nothing written.
EFI_STATUS reserve_boot_heap(UINT32 *address, UINT32 *size);
