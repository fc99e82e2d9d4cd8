// The Simple File System protocol, the File protocol of its volumes and the
// file-information record, in the layout of 32-bit Arm.
#pragma once

#include "uefi/efi/runtime_services.h"
#include "uefi/efi/types.h"

constexpr EFI_GUID EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID = {
    0x964e5b22, 0x6459, 0x11d2, {0x8e, 0x39, 0x00, 0xa0, 0xc9, 0x69, 0x72, 0x3b}};

constexpr EFI_GUID EFI_FILE_INFO_ID = {
    0x09576e92, 0x6d3f, 0x11d2, {0x8e, 0x39, 0x00, 0xa0, 0xc9, 0x69, 0x72, 0x3b}};

constexpr UINT64 EFI_FILE_MODE_READ = 0x0000000000000001ull;
// EFI_FILE_INFO Attribute: the file is a directory.
constexpr UINT64 EFI_FILE_DIRECTORY = 0x0000000000000010ull;

struct EFI_FILE_PROTOCOL {
  UINT64 Revision;
  EFI_STATUS(EFIAPI *Open)(EFI_FILE_PROTOCOL *This, EFI_FILE_PROTOCOL **NewHandle,
                           const CHAR16 *FileName, UINT64 OpenMode, UINT64 Attributes);
  EFI_STATUS(EFIAPI *Close)(EFI_FILE_PROTOCOL *This);
  VOID *Delete;
  EFI_STATUS(EFIAPI *Read)(EFI_FILE_PROTOCOL *This, UINTN *BufferSize, VOID *Buffer);
  VOID *Write;
  VOID *GetPosition;
  VOID *SetPosition;
  EFI_STATUS(EFIAPI *GetInfo)(EFI_FILE_PROTOCOL *This, const EFI_GUID *InformationType,
                              UINTN *BufferSize, VOID *Buffer);
  VOID *SetInfo;
  VOID *Flush;
};

struct EFI_SIMPLE_FILE_SYSTEM_PROTOCOL {
  UINT64 Revision;
  EFI_STATUS(EFIAPI *OpenVolume)(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *This, EFI_FILE_PROTOCOL **Root);
};

// The fixed part of the record; the NUL-terminated name follows it.
struct EFI_FILE_INFO {
  UINT64 Size;
  UINT64 FileSize;
  UINT64 PhysicalSize;
  EFI_TIME CreateTime;
  EFI_TIME LastAccessTime;
  EFI_TIME ModificationTime;
  UINT64 Attribute;
  CHAR16 FileName[];
};

static_assert(offsetof(EFI_FILE_INFO, FileName) == 80, "the fixed part of EFI_FILE_INFO is 80 bytes");
static_assert(sizeof(VOID *) != 4 || offsetof(EFI_FILE_PROTOCOL, GetInfo) == 8 + 7 * 4,
              "GetInfo is the eighth function");
static_assert(sizeof(VOID *) != 4 || offsetof(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL, OpenVolume) == 8,
              "OpenVolume follows the 64-bit revision");
