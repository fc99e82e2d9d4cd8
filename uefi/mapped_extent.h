// How far firmware memory reaches from an address, by the memory map: the
// bound for reading records whose sizes the firmware states itself.
#pragma once

#include "uefi/efi/types.h"

// Bytes from `address` to the end of the memory-map descriptor that holds
// it, at most up to 4 GiB; 0 when no descriptor holds it, the map cannot be
// read, or the address lies at or above 4 GiB, where no 32-bit pointer
// reaches.
UINT32 mapped_bytes_from(EFI_PHYSICAL_ADDRESS address);
