#include "uefi/exit_boot_map_callback.h"

#include <libfdt.h>

#include "uefi/kernel_device_tree.h"
#include "uefi/runtime_map.h"

EFI_STATUS exit_boot_map_callback(const BootMemoryMap *map, ExitCallbackContext *context) {
  EFI_MEMORY_DESCRIPTOR *descriptors = *map->buffer;
  if (runtime_map_bytes_needed(descriptors, *map->map_size, *map->descriptor_size) >
      context->runtime_map_capacity)
    return EFI_LOAD_ERROR;
  assign_runtime_virtual_addresses(descriptors, *map->map_size, *map->descriptor_size,
                                   context->runtime_map, context->runtime_count);

  VOID *tree = context->device_tree;
  const int chosen = fdt_path_offset(tree, "/chosen");
  if (chosen < 0) return EFI_LOAD_ERROR;
  if (fdt_setprop_inplace_u64(tree, chosen, CHOSEN_MMAP_START,
                              reinterpret_cast<UINTN>(descriptors)) != 0 ||
      fdt_setprop_inplace_u32(tree, chosen, CHOSEN_MMAP_SIZE, *map->map_size) != 0 ||
      fdt_setprop_inplace_u32(tree, chosen, CHOSEN_MMAP_DESC_SIZE, *map->descriptor_size) != 0 ||
      fdt_setprop_inplace_u32(tree, chosen, CHOSEN_MMAP_DESC_VER, *map->descriptor_version) != 0)
    return EFI_LOAD_ERROR;
  return EFI_SUCCESS;
}
