// The loaded image protocol: what the firmware knows about the running image,
// its load options (the command line) among it.
#pragma once

#include "uefi/efi/memory.h"
#include "uefi/efi/types.h"

struct EFI_SYSTEM_TABLE;
struct EFI_DEVICE_PATH_PROTOCOL;

// 5b1b31a1-9562-11d2-8e3f-00a0c969723b
constexpr EFI_GUID EFI_LOADED_IMAGE_PROTOCOL_GUID = {
    0x5b1b31a1, 0x9562, 0x11d2, {0x8e, 0x3f, 0x00, 0xa0, 0xc9, 0x69, 0x72, 0x3b}};

struct EFI_LOADED_IMAGE_PROTOCOL {
  UINT32 Revision;
  EFI_HANDLE ParentHandle;
  EFI_SYSTEM_TABLE *SystemTable;

  // Where the image was loaded from.
  EFI_HANDLE DeviceHandle;
  EFI_DEVICE_PATH_PROTOCOL *FilePath;
  VOID *Reserved;

  // Load options: UTF-16 text of LoadOptionsSize bytes, or NULL.
  UINT32 LoadOptionsSize;
  VOID *LoadOptions;

  // Where the image lies in memory.
  VOID *ImageBase;
  UINT64 ImageSize;
  EFI_MEMORY_TYPE ImageCodeType;
  EFI_MEMORY_TYPE ImageDataType;
  EFI_STATUS(EFIAPI *Unload)(EFI_HANDLE ImageHandle);
};

static_assert(sizeof(VOID *) != 4 || offsetof(EFI_LOADED_IMAGE_PROTOCOL, LoadOptions) == 28,
              "loaded image layout");
static_assert(sizeof(VOID *) != 4 || offsetof(EFI_LOADED_IMAGE_PROTOCOL, ImageSize) == 40,
              "ImageSize is 8-byte aligned");
