// Leaving the firmware's boot services with a memory map that is current at
// the moment of the exit.
#pragma once

#include "uefi/efi/types.h"
#include "uefi/exit_boot_map_callback.h"
#include "uefi/memory_map.h"

typedef EFI_STATUS (*ExitBootMapCallback)(const BootMemoryMap *map, ExitCallbackContext *context);

// Reads the map into a new buffer through `map` (all six pointers set), runs
// `callback` on it and calls ExitBootServices; when the firmware answers
// that the map key is stale, reads the map again into the same buffer, runs
// the callback again and tries once more. After a stale key only
// GetMemoryMap and ExitBootServices are called. The map's buffer is freed
// only when the first callback fails.
EFI_STATUS leave_boot_services(EFI_HANDLE image_handle, const BootMemoryMap *map,
                               ExitCallbackContext *context, ExitBootMapCallback callback);
