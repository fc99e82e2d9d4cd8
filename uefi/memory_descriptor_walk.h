// The walk over a UEFI memory map: from offset 0 in steps of the descriptor
// size that the firmware reported, over the whole descriptors that the map
// size holds. A partial descriptor at the end is never read as a whole one:
// its bytes past the map size are not the firmware's. A descriptor size
// smaller than the record itself describes no usable map (it would have the
// walk read past the buffer, or never move); such a map is walked as an
// empty one. Every reader of a map walks it with this one routine.
#pragma once

#include "uefi/efi/memory.h"

template <typename Visit>
void for_each_memory_descriptor(EFI_MEMORY_DESCRIPTOR *map, UINTN map_size,
                                UINTN descriptor_size, Visit visit) {
  if (descriptor_size < sizeof(EFI_MEMORY_DESCRIPTOR)) return;
  UINT8 *bytes = reinterpret_cast<UINT8 *>(map);
  for (UINTN offset = 0; map_size - offset >= descriptor_size; offset += descriptor_size) {
    if (!visit(*reinterpret_cast<EFI_MEMORY_DESCRIPTOR *>(bytes + offset))) return;
  }
}
