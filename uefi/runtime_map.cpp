#include "uefi/runtime_map.h"

#include "lib/string_routines.h"
#include "uefi/memory_descriptor_walk.h"
#include "uefi/option_state.h"

// Kept with the other globals of the UEFI road in the writable data.
UINT64 runtime_virtual_base = 0x20000000;
bool flat_runtime_mapping = false;

namespace {

bool is_runtime(const EFI_MEMORY_DESCRIPTOR &descriptor) {
  return descriptor.Attribute & EFI_MEMORY_RUNTIME;
}

UINT64 align_up(UINT64 value, UINT64 alignment) { return ((value - 1) | (alignment - 1)) + 1; }

}  // namespace

void assign_runtime_virtual_addresses(EFI_MEMORY_DESCRIPTOR *map, UINTN map_size,
                                      UINTN descriptor_size, EFI_MEMORY_DESCRIPTOR *runtime_map,
                                      UINT32 *count) {
  UINT64 base = runtime_virtual_base;
  UINT8 *next = reinterpret_cast<UINT8 *>(runtime_map);
  *count = 0;
  for_each_memory_descriptor(map, map_size, descriptor_size, [&](EFI_MEMORY_DESCRIPTOR &region) {
    if (!is_runtime(region)) return true;
    region.VirtualStart = region.PhysicalStart;
    if (flag_novamap) return true;

    if (!flat_runtime_mapping) {
      const UINT64 start = region.PhysicalStart & ~(RUNTIME_REGION_ALIGN - 1);
      const UINT64 size = region.NumberOfPages * EFI_PAGE_SIZE + (region.PhysicalStart - start);
      const bool large = region.PhysicalStart % RUNTIME_LARGE_REGION_ALIGN == 0 &&
                         size >= RUNTIME_LARGE_REGION_ALIGN;
      base = align_up(base, large ? RUNTIME_LARGE_REGION_ALIGN : RUNTIME_REGION_ALIGN);
      region.VirtualStart = base + (region.PhysicalStart - start);
      base += size;
    }
    memcpy(next, &region, descriptor_size);
    next += descriptor_size;
    ++*count;
    return true;
  });
}

UINTN runtime_map_bytes_needed(EFI_MEMORY_DESCRIPTOR *map, UINTN map_size, UINTN descriptor_size) {
  UINTN bytes = 0;
  if (flag_novamap) return 0;
  for_each_memory_descriptor(map, map_size, descriptor_size, [&](EFI_MEMORY_DESCRIPTOR &region) {
    if (is_runtime(region)) bytes += descriptor_size;
    return true;
  });
  return bytes;
}
