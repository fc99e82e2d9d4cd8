#include "uefi/mapped_extent.h"

#include "uefi/memory_descriptor_walk.h"
#include "uefi/memory_map.h"
#include "uefi/system_table.h"

UINT32 mapped_bytes_from(EFI_PHYSICAL_ADDRESS address) {
  // No 32-bit pointer reaches memory there.
  if (address >= FOUR_GIB) return 0;
  EFI_MEMORY_DESCRIPTOR *map;
  UINTN map_size, descriptor_size, buffer_size;
  const BootMemoryMap request = {&map, &map_size, &descriptor_size, nullptr, nullptr,
                                 &buffer_size};
  if (get_memory_map(&request) != EFI_SUCCESS) return 0;

  UINT64 bytes = 0;
  for_each_memory_descriptor(map, map_size, descriptor_size, [&](const EFI_MEMORY_DESCRIPTOR &d) {
    // Page counts beyond the address space end it; the sum cannot wrap.
    const UINT64 pages = d.NumberOfPages < FOUR_GIB ? d.NumberOfPages : FOUR_GIB;
    const UINT64 end = d.PhysicalStart + (pages << EFI_PAGE_SHIFT);
    if (d.PhysicalStart <= address && address < end) {
      bytes = (end < FOUR_GIB ? end : FOUR_GIB) - address;
      return false;
    }
    return true;
  });
  system_table->BootServices->FreePool(map);
  return static_cast<UINT32>(bytes < 0xffffffffull ? bytes : 0xffffffffull);
}
