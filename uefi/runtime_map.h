// Virtual addresses for the firmware's runtime regions, laid out in a window
// of their own, and the runtime map handed to SetVirtualAddressMap.
#pragma once

#include "uefi/efi/memory.h"
#include "uefi/efi/types.h"

// Start of the virtual window for the runtime regions.
extern UINT64 runtime_virtual_base;
// Set from the firmware's properties table: every runtime region keeps its
// physical address as its virtual one (and still goes into the runtime map).
extern bool flat_runtime_mapping;

// Every region of the window starts at a 64 KiB boundary plus the offset of
// its physical start within its 64 KiB block; one that starts on a 2 MiB
// boundary and spans at least 2 MiB from its 64 KiB-aligned start starts on
// a 2 MiB boundary of the window.
constexpr UINT64 RUNTIME_REGION_ALIGN = 0x10000;
constexpr UINT64 RUNTIME_LARGE_REGION_ALIGN = 0x200000;

// Gives every runtime descriptor of the map (`map_size` bytes in steps of
// `descriptor_size`) its VirtualStart, in map order from
// runtime_virtual_base, and copies each into `runtime_map`, back to back;
// *count says how many. With flag_novamap the regions keep their physical
// addresses and nothing is copied. The runtime map must have room for every
// runtime descriptor of the map.
void assign_runtime_virtual_addresses(EFI_MEMORY_DESCRIPTOR *map, UINTN map_size,
                                      UINTN descriptor_size, EFI_MEMORY_DESCRIPTOR *runtime_map,
                                      UINT32 *count);

// How many bytes the runtime map needs for that map.
UINTN runtime_map_bytes_needed(EFI_MEMORY_DESCRIPTOR *map, UINTN map_size, UINTN descriptor_size);
