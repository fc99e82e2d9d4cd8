// The device tree that the kernel receives on the UEFI road: a copy of the
// caller's tree, or an empty one, without memory reservations and with a
// /chosen node that carries the command line, the initial RAM disk, the
// system table and placeholders for the final memory map.
#pragma once

#include "uefi/efi/types.h"

// The pages that the new tree is built in; they all pass to the kernel.
constexpr UINT32 NEW_TREE_SIZE = 0x200000;

// Builds and packs the tree in `tree` (NEW_TREE_SIZE bytes) from `source`
// (NULL for none; `source_size` 0 when the caller does not know its size).
// "bootargs" is written when the command line is not empty, the initial RAM
// disk properties when `initrd_size` is not 0. EFI_LOAD_ERROR, after its
// messages, when the source is invalid or the tree cannot be built.
EFI_STATUS build_kernel_device_tree(VOID *tree, const char *command_line, UINT64 initrd_address,
                                    UINT64 initrd_size, const VOID *source, UINT32 source_size);

// The placeholders that the exit from boot services overwrites in place with
// the final memory map; every one has the length of its final value.
#define CHOSEN_MMAP_START "velto,uefi-mmap-start"          // 8 bytes
#define CHOSEN_MMAP_SIZE "velto,uefi-mmap-size"            // 4 bytes
#define CHOSEN_MMAP_DESC_SIZE "velto,uefi-mmap-desc-size"  // 4 bytes
#define CHOSEN_MMAP_DESC_VER "velto,uefi-mmap-desc-ver"    // 4 bytes
