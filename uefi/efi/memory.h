// Memory types, allocation kinds and the memory descriptor of the UEFI
// memory map.
#pragma once

#include "uefi/efi/types.h"

enum EFI_MEMORY_TYPE {
  EfiReservedMemoryType,
  EfiLoaderCode,
  EfiLoaderData,
  EfiBootServicesCode,
  EfiBootServicesData,
  EfiRuntimeServicesCode,
  EfiRuntimeServicesData,
  EfiConventionalMemory,
  EfiUnusableMemory,
  EfiACPIReclaimMemory,
  EfiACPIMemoryNVS,
  EfiMemoryMappedIO,
  EfiMemoryMappedIOPortSpace,
  EfiPalCode,
  EfiPersistentMemory,
  EfiUnacceptedMemoryType,
  EfiMaxMemoryType
};

enum EFI_ALLOCATE_TYPE {
  AllocateAnyPages,
  AllocateMaxAddress,
  AllocateAddress,
  MaxAllocateType
};

constexpr UINTN EFI_PAGE_SIZE = 4096;
constexpr UINTN EFI_PAGE_SHIFT = 12;

// Physical addresses are 64-bit; a 32-bit pointer reaches those below this.
constexpr UINT64 FOUR_GIB = 0x100000000ull;

// The one attribute bit that the boot program looks at: the region must be
// mapped for the runtime services after the exit from boot services.
constexpr uint64_t EFI_MEMORY_RUNTIME = 0x8000000000000000ull;

constexpr UINT32 EFI_MEMORY_DESCRIPTOR_VERSION = 1;

// One entry of the memory map. The firmware may report a larger descriptor
// size than this record; a walk over the map steps by the reported size.
struct EFI_MEMORY_DESCRIPTOR {
  UINT32 Type;
  EFI_PHYSICAL_ADDRESS PhysicalStart;
  EFI_VIRTUAL_ADDRESS VirtualStart;
  UINT64 NumberOfPages;
  UINT64 Attribute;
};

static_assert(offsetof(EFI_MEMORY_DESCRIPTOR, PhysicalStart) == 8,
              "4 bytes of padding follow Type");
static_assert(sizeof(EFI_MEMORY_DESCRIPTOR) == 40, "EFI_MEMORY_DESCRIPTOR is 40 bytes");
