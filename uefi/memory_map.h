// Reading the UEFI memory map into a pool buffer that keeps room for a few
// more descriptors, so that the map can be read again into the same buffer
// after the allocations that follow.
#pragma once

#include "uefi/efi/memory.h"
#include "uefi/efi/types.h"

// Descriptors that the first buffer is sized for.
constexpr UINT32 MAP_FIRST_DESCRIPTORS = 32;
// Free descriptor slots that a finished map buffer must still have, and the
// step by which the buffer grows.
constexpr UINT32 MAP_SPARE_DESCRIPTORS = 8;

// Where get_memory_map writes its results: each field is the address of a
// variable of the caller. descriptor_version and map_key may be NULL.
struct BootMemoryMap {
  EFI_MEMORY_DESCRIPTOR **buffer;  // the pool buffer, NULL after a failure
  UINTN *map_size;                 // bytes of descriptors written
  UINTN *descriptor_size;          // bytes per descriptor, as the firmware says
  UINT32 *descriptor_version;
  UINTN *map_key;                  // what ExitBootServices needs
  UINTN *buffer_size;              // bytes allocated
};

// Reads the map into a new EfiLoaderData pool buffer that the caller owns on
// success. Walk the map by *descriptor_size steps up to *map_size. On failure
// no buffer stays allocated and *buffer is NULL.
EFI_STATUS get_memory_map(const BootMemoryMap *map);
