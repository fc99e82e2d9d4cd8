// The UEFI road's way into the entry code, after ExitBootServices.
#pragma once

#include <stdint.h>

extern "C" {
// Never returns: joins the common boot path with the kernel execution
// address, the device tree for the kernel and its total size in bytes.
[[noreturn]] void uefi_reentry(uint32_t kernel_execution_address, uint32_t device_tree,
                               uint32_t device_tree_size);
}
