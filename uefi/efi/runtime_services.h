// The runtime services table, every slot in the order that UEFI firmware
// lays it out. After the exit from boot services SetVirtualAddressMap is
// the one service that the boot program still calls.
#pragma once

#include "uefi/efi/memory.h"
#include "uefi/efi/types.h"

// Describes the firmware's runtime services, the table of function pointers that stays valid after
// boot services end, with the time, capsule and reset types that its calls use. Callers reach a
// service by slot position, so order and count are part of the interface. SetVirtualAddressMap
// consumes the descriptors that the boot services' GetMemoryMap produced. The closing assertions
// fix the table's size and that one slot where pointers are 4 bytes wide.
constexpr UINT64 EFI_RUNTIME_SERVICES_SIGNATURE = 0x56524553544e5552ull;  // "RUNTSERV"

// Attribute bits of a UEFI variable.
constexpr UINT32 EFI_VARIABLE_NON_VOLATILE = 0x00000001u;
constexpr UINT32 EFI_VARIABLE_BOOTSERVICE_ACCESS = 0x00000002u;
// Must be combined with EFI_VARIABLE_BOOTSERVICE_ACCESS; a stored variable visible in both phases
// has 1 | 2 | 4 = 7.
constexpr UINT32 EFI_VARIABLE_RUNTIME_ACCESS = 0x00000004u;

// Takes 16 bytes, with the pads written out. EFI_FILE_INFO embeds three of these, so a size change
// here would move its FileName from offset 80.
struct EFI_TIME {
  UINT16 Year;
  UINT8 Month;
  UINT8 Day;
  UINT8 Hour;
  UINT8 Minute;
  UINT8 Second;
  UINT8 Pad1;
  UINT32 Nanosecond;
  INT16 TimeZone;
  UINT8 Daylight;
  UINT8 Pad2;
};

struct EFI_TIME_CAPABILITIES {
  UINT32 Resolution;
  UINT32 Accuracy;
  BOOLEAN SetsToZero;
};

enum EFI_RESET_TYPE { EfiResetCold, EfiResetWarm, EfiResetShutdown, EfiResetPlatformSpecific };

struct EFI_CAPSULE_HEADER {
  EFI_GUID CapsuleGuid;
  UINT32 HeaderSize;
  UINT32 Flags;
  UINT32 CapsuleImageSize;
};

struct EFI_RUNTIME_SERVICES {
  EFI_TABLE_HEADER Hdr;

  // Time
  EFI_STATUS(EFIAPI *GetTime)(EFI_TIME *Time, EFI_TIME_CAPABILITIES *Capabilities);
  EFI_STATUS(EFIAPI *SetTime)(EFI_TIME *Time);
  EFI_STATUS(EFIAPI *GetWakeupTime)(BOOLEAN *Enabled, BOOLEAN *Pending, EFI_TIME *Time);
  EFI_STATUS(EFIAPI *SetWakeupTime)(BOOLEAN Enable, EFI_TIME *Time);

  // Virtual memory
  EFI_STATUS(EFIAPI *SetVirtualAddressMap)(UINTN MemoryMapSize, UINTN DescriptorSize,
                                           UINT32 DescriptorVersion,
                                           EFI_MEMORY_DESCRIPTOR *VirtualMap);
  EFI_STATUS(EFIAPI *ConvertPointer)(UINTN DebugDisposition, VOID **Address);

  // Variables
  EFI_STATUS(EFIAPI *GetVariable)(const CHAR16 *VariableName, const EFI_GUID *VendorGuid,
                                  UINT32 *Attributes, UINTN *DataSize, VOID *Data);
  // Walks the variables by feeding back the previous name and GUID; the first call passes an empty
  // name, and EFI_NOT_FOUND marks the end.
  EFI_STATUS(EFIAPI *GetNextVariableName)(UINTN *VariableNameSize, CHAR16 *VariableName,
                                          EFI_GUID *VendorGuid);
  // A DataSize of 0 deletes the variable under ordinary attributes.
  EFI_STATUS(EFIAPI *SetVariable)(const CHAR16 *VariableName, const EFI_GUID *VendorGuid,
                                  UINT32 Attributes, UINTN DataSize, VOID *Data);

  // Miscellaneous
  EFI_STATUS(EFIAPI *GetNextHighMonotonicCount)(UINT32 *HighCount);
  // Has no status to return, since control does not come back to the caller.
  VOID(EFIAPI *ResetSystem)(EFI_RESET_TYPE ResetType, EFI_STATUS ResetStatus, UINTN DataSize,
                            VOID *ResetData);

  // Capsules
  EFI_STATUS(EFIAPI *UpdateCapsule)(EFI_CAPSULE_HEADER **CapsuleHeaderArray, UINTN CapsuleCount,
                                    EFI_PHYSICAL_ADDRESS ScatterGatherList);
  EFI_STATUS(EFIAPI *QueryCapsuleCapabilities)(EFI_CAPSULE_HEADER **CapsuleHeaderArray,
                                               UINTN CapsuleCount, UINT64 *MaximumCapsuleSize,
                                               EFI_RESET_TYPE *ResetType);

  // Variable information
  EFI_STATUS(EFIAPI *QueryVariableInfo)(UINT32 Attributes, UINT64 *MaximumVariableStorageSize,
                                        UINT64 *RemainingVariableStorageSize,
                                        UINT64 *MaximumVariableSize);
};

static_assert(sizeof(VOID *) != 4 || sizeof(EFI_RUNTIME_SERVICES) == 24 + 14 * 4,
              "14 runtime services");
// Four slots precede it, so 24 + 16 = offset 40.
static_assert(sizeof(VOID *) != 4 ||
                  offsetof(EFI_RUNTIME_SERVICES, SetVirtualAddressMap) == 24 + 4 * 4,
              "SetVirtualAddressMap is the fifth slot");
