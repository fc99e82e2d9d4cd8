// The last step of the UEFI road that uses boot services: the device tree
// for the kernel, the exit from boot services and the runtime mapping.
#pragma once

#include "uefi/efi/types.h"

// Builds the kernel's tree (kernel_device_tree.h) in new pages whose address
// goes to *tree_address as soon as they are allocated, leaves boot services
// and installs the virtual map of the runtime services (unless
// flag_novamap). EFI_SUCCESS: boot services are gone and *tree_address
// holds the packed tree. The failure of the first memory-map read returns
// its status with nothing allocated; every later failure returns
// EFI_LOAD_ERROR with the tree pages and the runtime map released (the
// caller must not release *tree_address) and the source untouched.
EFI_STATUS build_tree_and_exit_boot_services(EFI_HANDLE image_handle, UINT32 *tree_address,
                                             UINT64 initrd_address, UINT64 initrd_size,
                                             const char *command_line, const VOID *source,
                                             UINT32 source_size);
