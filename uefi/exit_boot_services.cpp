#include "uefi/exit_boot_services.h"

#include "uefi/features/pci_bus_master.h"
#include "uefi/option_state.h"
#include "uefi/system_table.h"

EFI_STATUS leave_boot_services(EFI_HANDLE image_handle, const BootMemoryMap *map,
                               ExitCallbackContext *context, ExitBootMapCallback callback) {
  EFI_BOOT_SERVICES *boot = system_table->BootServices;
  if (flag_disable_pci_dma) disable_pci_bus_mastering();

  EFI_STATUS status = get_memory_map(map);
  if (status != EFI_SUCCESS) return status;
  status = callback(map, context);
  if (status != EFI_SUCCESS) {
    boot->FreePool(*map->buffer);
    return status;
  }
  status = boot->ExitBootServices(image_handle, *map->map_key);
  if (status != EFI_INVALID_PARAMETER) return status;

  // The key was stale: the firmware may already have shut part of its
  // services down, so the map is read again into the same buffer.
  *map->map_size = *map->buffer_size;
  status = boot->GetMemoryMap(map->map_size, *map->buffer, map->map_key, map->descriptor_size,
                              map->descriptor_version);
  if (status != EFI_SUCCESS) return status;
  status = callback(map, context);
  if (status != EFI_SUCCESS) return status;
  return boot->ExitBootServices(image_handle, *map->map_key);
}
