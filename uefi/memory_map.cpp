#include "uefi/memory_map.h"

#include "uefi/system_table.h"

namespace {

// Whether a map just read leaves fewer than MAP_SPARE_DESCRIPTORS free slots
// in its buffer: (buffer - map) / descriptor < spare, compared without a
// division. A descriptor size of 0 gives no slot count at all; the map is
// then taken as it is.
bool lacks_headroom(UINTN buffer_size, UINTN map_size, UINTN descriptor_size) {
  uint64_t free_bytes = static_cast<uint64_t>(buffer_size - map_size);
  return free_bytes < static_cast<uint64_t>(MAP_SPARE_DESCRIPTORS) * descriptor_size;
}

}  // namespace

EFI_STATUS get_memory_map(const BootMemoryMap *map) {
  EFI_BOOT_SERVICES *services = system_table->BootServices;
  *map->descriptor_size = sizeof(EFI_MEMORY_DESCRIPTOR);
  *map->map_size = MAP_FIRST_DESCRIPTORS * *map->descriptor_size;
  *map->buffer_size = *map->map_size;

  EFI_MEMORY_DESCRIPTOR *buffer = nullptr;
  EFI_STATUS status;
  for (;;) {
    VOID *pool;
    status = services->AllocatePool(EfiLoaderData, *map->map_size, &pool);
    if (status != EFI_SUCCESS) break;
    buffer = static_cast<EFI_MEMORY_DESCRIPTOR *>(pool);

    // Key and version are read into locals so that the firmware always has
    // somewhere to write them, whether or not the caller wants them.
    UINTN key = 0;
    UINT32 version = 0;
    *map->descriptor_size = 0;
    status = services->GetMemoryMap(map->map_size, buffer, &key, map->descriptor_size, &version);

    bool grow = status == EFI_BUFFER_TOO_SMALL ||
                (status == EFI_SUCCESS &&
                 lacks_headroom(*map->buffer_size, *map->map_size, *map->descriptor_size));
    if (!grow && status == EFI_SUCCESS) {
      if (map->map_key) *map->map_key = key;
      if (map->descriptor_version) *map->descriptor_version = version;
      break;
    }
    services->FreePool(buffer);
    buffer = nullptr;
    if (!grow) break;
    *map->map_size += MAP_SPARE_DESCRIPTORS * *map->descriptor_size;
    *map->buffer_size = *map->map_size;
  }
  *map->buffer = buffer;
  return status;
}
