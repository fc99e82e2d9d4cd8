// The PCI I/O protocol of one PCI function, in the layout of 32-bit Arm.
// Only configuration access and the location are typed; the other members
// hold their places.
#pragma once

#include "uefi/efi/types.h"

// Gives access to one PCI function through a firmware-filled table: a caller finds the protocol by
// its GUID, asks GetLocation where the function sits, and reads or writes its configuration space
// through the Pci pair. Slots declared as plain VOID pointers cannot be called without a cast, but
// they keep the later members at their offsets.
constexpr EFI_GUID EFI_PCI_IO_PROTOCOL_GUID = {
    0x4cf5b200, 0x68b8, 0x4ca5, {0x9e, 0xec, 0xb2, 0x3e, 0x3f, 0x50, 0x02, 0x9a}};

enum EFI_PCI_IO_PROTOCOL_WIDTH {
  EfiPciIoWidthUint8,
  EfiPciIoWidthUint16,
  EfiPciIoWidthUint32,
  EfiPciIoWidthUint64,
};

struct EFI_PCI_IO_PROTOCOL;

// Count is a number of elements of the given Width, not bytes: EfiPciIoWidthUint32 with Count 2
// moves 8 bytes, which Buffer must hold.
typedef EFI_STATUS(EFIAPI *EFI_PCI_IO_PROTOCOL_CONFIG)(EFI_PCI_IO_PROTOCOL *This,
                                                       EFI_PCI_IO_PROTOCOL_WIDTH Width,
                                                       UINT32 Offset, UINTN Count, VOID *Buffer);

struct EFI_PCI_IO_PROTOCOL_CONFIG_ACCESS {
  EFI_PCI_IO_PROTOCOL_CONFIG Read;
  EFI_PCI_IO_PROTOCOL_CONFIG Write;
};

struct EFI_PCI_IO_PROTOCOL_ACCESS {
  VOID *Read;
  VOID *Write;
};

struct EFI_PCI_IO_PROTOCOL {
  VOID *PollMem;
  VOID *PollIo;
  EFI_PCI_IO_PROTOCOL_ACCESS Mem;
  EFI_PCI_IO_PROTOCOL_ACCESS Io;
  EFI_PCI_IO_PROTOCOL_CONFIG_ACCESS Pci;
  VOID *CopyMem;
  VOID *Map;
  VOID *Unmap;
  VOID *AllocateBuffer;
  VOID *FreeBuffer;
  VOID *Flush;
  EFI_STATUS(EFIAPI *GetLocation)(EFI_PCI_IO_PROTOCOL *This, UINTN *SegmentNumber,
                                  UINTN *BusNumber, UINTN *DeviceNumber,
                                  UINTN *FunctionNumber);
  VOID *Attributes;
  VOID *GetBarAttributes;
  VOID *SetBarAttributes;
  UINT64 RomSize;
  VOID *RomImage;
};

static_assert(sizeof(VOID *) != 4 || offsetof(EFI_PCI_IO_PROTOCOL, Pci) == 24,
              "configuration access is the fourth member");
// Fourteen pointers come before it, counting two for each access pair: 14 * 4 = 56.
static_assert(sizeof(VOID *) != 4 || offsetof(EFI_PCI_IO_PROTOCOL, GetLocation) == 56,
              "GetLocation is the fifteenth slot");
static_assert(sizeof(VOID *) != 4 || offsetof(EFI_PCI_IO_PROTOCOL, RomSize) == 72,
              "RomSize is 8-byte aligned");
