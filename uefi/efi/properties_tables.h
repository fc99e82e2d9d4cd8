// The firmware's two properties tables, as configuration tables: what its
// runtime memory protection needs, and which runtime services it still
// offers after the exit from boot services.
#pragma once

#include "uefi/efi/types.h"

// 880aaca3-4adc-4a04-9079-b747340825e5
constexpr EFI_GUID EFI_PROPERTIES_TABLE_GUID = {
    0x880aaca3, 0x4adc, 0x4a04, {0x90, 0x79, 0xb7, 0x47, 0x34, 0x08, 0x25, 0xe5}};

struct EFI_PROPERTIES_TABLE {
  UINT32 Version;
  UINT32 Length;
  UINT64 MemoryProtectionAttribute;
};

// The runtime regions' code and data are split into separate descriptors, so
// they must keep their relative placement: map them flat.
constexpr UINT64 EFI_PROPERTIES_RUNTIME_MEMORY_PROTECTION_NON_EXECUTABLE_PE_DATA = 1;

// eb66918a-7eef-402a-842e-931d21c38ae9
constexpr EFI_GUID EFI_RT_PROPERTIES_TABLE_GUID = {
    0xeb66918a, 0x7eef, 0x402a, {0x84, 0x2e, 0x93, 0x1d, 0x21, 0xc3, 0x8a, 0xe9}};

struct EFI_RT_PROPERTIES_TABLE {
  UINT16 Version;
  UINT16 Length;
  UINT32 RuntimeServicesSupported;
};

constexpr UINT32 EFI_RT_SUPPORTED_SET_VIRTUAL_ADDRESS_MAP = 0x80;
// All fourteen runtime services: what a firmware without the table offers.
constexpr UINT32 EFI_RT_SUPPORTED_ALL = 0x3fff;
