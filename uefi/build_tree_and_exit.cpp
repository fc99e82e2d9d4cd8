/*
 * Builds the kernel's device tree and then leaves the firmware's boot services. Whatever needs
 * memory comes first: a memory map whose buffer is kept for the runtime regions, then the pages of
 * the tree. The exit gets both through a callback context, and the runtime map is afterwards given
 * to SetVirtualAddressMap. A failure up to and including the exit releases what was allocated and
 * returns an error; once the exit has succeeded, the result is success whatever follows.
 */
#include "uefi/build_tree_and_exit.h"

#include "uefi/console/log.h"
#include "uefi/exit_boot_services.h"
#include "uefi/kernel_device_tree.h"
#include "uefi/memory_descriptor_walk.h"
#include "uefi/memory_map.h"
#include "uefi/option_state.h"
#include "uefi/pages.h"
#include "uefi/system_table.h"

namespace {

// SetVirtualAddressMap refused the layout: no runtime region of the map the
// kernel gets has a virtual address then.
void clear_runtime_virtual_addresses(EFI_MEMORY_DESCRIPTOR *map, UINTN map_size,
                                     UINTN descriptor_size) {
  for_each_memory_descriptor(map, map_size, descriptor_size, [](EFI_MEMORY_DESCRIPTOR &region) {
    if (region.Attribute & EFI_MEMORY_RUNTIME) region.VirtualStart = 0;
    return true;
  });
}

}  // namespace

EFI_STATUS build_tree_and_exit_boot_services(EFI_HANDLE image_handle, UINT32 *tree_address,
                                             UINT64 initrd_address, UINT64 initrd_size,
                                             const char *command_line, const VOID *source,
                                             UINT32 source_size) {
  EFI_BOOT_SERVICES *boot = system_table->BootServices;
  // The first copy of the map only sizes and holds the runtime map; the
  // final map, read at the exit, reuses the other five variables.
  EFI_MEMORY_DESCRIPTOR *runtime_map, *final_map;
  UINTN map_size, descriptor_size, map_key, buffer_size;
  UINT32 descriptor_version;
  BootMemoryMap map = {&runtime_map, &map_size,  &descriptor_size,
                       &descriptor_version, &map_key, &buffer_size};
  EFI_STATUS status = get_memory_map(&map);
  if (status != EFI_SUCCESS) {
    log_print(LOG_ERROR "ERROR: Unable to retrieve UEFI memory map.\n");
    return status;
  }
  log_print(LOG_INFO "Exiting boot services...\n");
  map.buffer = &final_map;
  // buffer_size is shared with the final map, so the capacity of the first buffer is copied before
  // a later read can overwrite it.
  const UINTN runtime_map_capacity = buffer_size;

  if (allocate_pages_below(NEW_TREE_SIZE, tree_address, 0xffffffff) != EFI_SUCCESS) {
    log_print(LOG_ERROR "ERROR: Unable to allocate memory for new device tree.\n");
    boot->FreePool(runtime_map);
    return EFI_LOAD_ERROR;
  }
  VOID *tree = reinterpret_cast<VOID *>(static_cast<UINTN>(*tree_address));
  if (build_kernel_device_tree(tree, command_line, initrd_address, initrd_size, source,
                               source_size) != EFI_SUCCESS) {
    // *tree_address keeps the address of the released pages, so a caller may use it only after
    // EFI_SUCCESS.
    free_pages_range(NEW_TREE_SIZE, *tree_address);
    boot->FreePool(runtime_map);
    return EFI_LOAD_ERROR;
  }

  UINT32 runtime_count = 0;
  ExitCallbackContext context = {runtime_map, &runtime_count, tree, runtime_map_capacity};
  if (leave_boot_services(image_handle, &map, &context, exit_boot_map_callback) != EFI_SUCCESS) {
    log_print(LOG_ERROR "ERROR: Exit boot services failed.\n");
    free_pages_range(NEW_TREE_SIZE, *tree_address);
    boot->FreePool(runtime_map);
    return EFI_LOAD_ERROR;
  }

  // Boot services are gone; SetVirtualAddressMap is the one call left.
  if (flag_novamap) return EFI_SUCCESS;
  // The firmware's descriptor size, not the structure's, is the distance between entries, as UEFI
  // allows larger descriptors: 3 regions of 48 bytes make a map of 144.
  status = system_table->RuntimeServices->SetVirtualAddressMap(
      runtime_count * descriptor_size, descriptor_size, descriptor_version, runtime_map);
  // A refusal is not returned as an error, since there are no boot services left to go back to.
  if (status != EFI_SUCCESS) clear_runtime_virtual_addresses(final_map, map_size, descriptor_size);
  // runtime_map is not freed on this path: FreePool is itself a boot service.
  return EFI_SUCCESS;
}
