// Loading of the files that the load options name behind a prefix ("dtb=")
// from the boot image's own file system, into one page buffer.
#pragma once

#include "uefi/efi/types.h"

struct EFI_LOADED_IMAGE_PROTOCOL;

// Loads every file named behind `prefix` (UTF-16, `prefix_size` bytes, no
// terminator needed) in the load options of `loaded_image`, back to back,
// into EfiLoaderData pages below `soft_limit` if it can, else below
// `hard_limit`. On EFI_SUCCESS *out_addr and *out_size hold the buffer
// (0, 0 when nothing was loaded) and the caller owns its pages; on failure
// the outputs are untouched and nothing is held.
EFI_STATUS load_cmdline_files(EFI_LOADED_IMAGE_PROTOCOL *loaded_image, const CHAR16 *prefix,
                              INT32 prefix_size, UINT32 soft_limit, UINT32 hard_limit,
                              UINT32 *out_addr, UINT32 *out_size);
