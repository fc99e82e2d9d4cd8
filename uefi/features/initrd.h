// The initial RAM disk that a boot loader offers through Load File 2 on the
// initrd vendor-media device path.
#pragma once

#include "uefi/efi/types.h"

struct EFI_LOADED_IMAGE_PROTOCOL;

constexpr EFI_GUID VELTO_EFI_INITRD_MEDIA_GUID = {
    0x5568e427, 0x68fc, 0x4f3d, {0xac, 0x74, 0xca, 0x55, 0x52, 0x31, 0xcc, 0x68}};

// Loads the RAM disk into EfiLoaderData pages below `hard_limit`.
// EFI_SUCCESS with (address, size), or with (0, 0) when nobody offers one;
// any other status leaves the outputs untouched and holds no pages.
// `loaded_image` and `soft_limit` are not consulted. Reports nothing.
EFI_STATUS load_initrd(EFI_LOADED_IMAGE_PROTOCOL *loaded_image, UINT32 *out_addr,
                       UINT32 *out_size, UINT32 soft_limit, UINT32 hard_limit);
