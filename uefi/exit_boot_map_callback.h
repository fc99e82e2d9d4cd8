// What runs on the final memory map right before ExitBootServices: the
// runtime layout and the memory-map properties of the kernel's /chosen.
#pragma once

#include "uefi/efi/memory.h"
#include "uefi/efi/types.h"
#include "uefi/memory_map.h"

struct ExitCallbackContext {
  EFI_MEMORY_DESCRIPTOR *runtime_map;
  UINT32 *runtime_count;         // descriptors held in the runtime map
  VOID *device_tree;             // the new tree for the kernel
  UINTN runtime_map_capacity;    // bytes of the runtime map's buffer
};

// Lays the runtime regions of the map out (runtime_map.h) and writes where
// the map lies and how it is laid out into the /chosen placeholders of the
// context's tree. EFI_LOAD_ERROR when the runtime descriptors would not fit
// the runtime map (then the map, the runtime map and the tree are left as
// they were), or when /chosen or a placeholder of the right length is
// missing (then the layout has been made and the placeholders before the
// missing one have been overwritten).
EFI_STATUS exit_boot_map_callback(const BootMemoryMap *map, ExitCallbackContext *context);
