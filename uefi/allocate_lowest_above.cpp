/*
 * Walks the firmware's memory map and asks for one exact address in each region that looks large
 * enough, until one is granted. The callback returns true to try the next region and false to
 * stop. The status stays EFI_NOT_FOUND until a grant, and the map is freed either way.
 */
#include "uefi/allocate_lowest_above.h"

#include "uefi/memory_descriptor_walk.h"
#include "uefi/memory_map.h"
#include "uefi/system_table.h"

namespace {

// The region's end, saturated so that a firmware's huge page count cannot
// wrap it around.
UINT64 region_end(const EFI_MEMORY_DESCRIPTOR &region) {
  // The whole pages that fit below the top of the address space: for a start of 0xfffffffffffff000
  // it is 0, so even one page saturates.
  const UINT64 room = ~region.PhysicalStart / EFI_PAGE_SIZE;
  if (region.NumberOfPages > room) return ~0ull;
  return region.PhysicalStart + region.NumberOfPages * EFI_PAGE_SIZE;
}

}  // namespace

EFI_STATUS allocate_lowest_above(UINT32 size, UINT32 alignment, UINT32 *address, UINT32 minimum) {
  EFI_MEMORY_DESCRIPTOR *map;
  UINTN map_size, descriptor_size, buffer_size;
  const BootMemoryMap boot_map = {&map, &map_size, &descriptor_size, nullptr, nullptr, &buffer_size};
  EFI_STATUS status = get_memory_map(&boot_map);
  if (status != EFI_SUCCESS) return status;

  if (alignment < EFI_PAGE_SIZE) alignment = EFI_PAGE_SIZE;
  // Widened before adding: a size of 0xfffff001 rounds up to 0x100000000, which 32 bits would turn
  // into 0.
  const UINT64 bytes = (static_cast<UINT64>(size) + EFI_PAGE_SIZE - 1) & ~UINT64{EFI_PAGE_SIZE - 1};
  const UINTN pages = static_cast<UINTN>(bytes / EFI_PAGE_SIZE);

  status = EFI_NOT_FOUND;
  for_each_memory_descriptor(map, map_size, descriptor_size, [&](const EFI_MEMORY_DESCRIPTOR &region) {
    if (region.Type != EfiConventionalMemory) return true;
    if (region.NumberOfPages < pages) return true;

    UINT64 start = region.PhysicalStart > minimum ? region.PhysicalStart : minimum;
    // Past 4 GiB no 32-bit address could name the allocation.
    if (start >= FOUR_GIB) return true;
    // Leaves an aligned start alone and rounds others up: 0x12345000 at an alignment of 0x200000
    // becomes 0x12400000. A start of 0 wraps down and back to 0.
    start = ((start - 1) | (alignment - 1)) + 1;
    if (start + bytes > FOUR_GIB) return true;
    if (start + bytes > region_end(region)) return true;

    EFI_PHYSICAL_ADDRESS granted = start;
    if (system_table->BootServices->AllocatePages(AllocateAddress, EfiLoaderData, pages,
                                                  &granted) != EFI_SUCCESS)
      return true;
    *address = static_cast<UINT32>(start);
    status = EFI_SUCCESS;
    return false;
  });

  system_table->BootServices->FreePool(map);
  return status;
}
