// The Load File 2 protocol: a file that a driver hands out by device path,
// never a boot option.
#pragma once

#include "uefi/efi/types.h"

struct EFI_DEVICE_PATH_PROTOCOL;

constexpr EFI_GUID EFI_LOAD_FILE2_PROTOCOL_GUID = {
    0x4006c0c1, 0xfcb3, 0x403e, {0x99, 0x6d, 0x4a, 0x6c, 0x87, 0x24, 0xe0, 0x6d}};

struct EFI_LOAD_FILE2_PROTOCOL {
  EFI_STATUS(EFIAPI *LoadFile)(EFI_LOAD_FILE2_PROTOCOL *This, EFI_DEVICE_PATH_PROTOCOL *FilePath,
                               BOOLEAN BootPolicy, UINTN *BufferSize, VOID *Buffer);
};
