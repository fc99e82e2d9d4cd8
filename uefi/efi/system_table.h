// The UEFI system table: the firmware's consoles, its service tables and its
// configuration table.
#pragma once

#include "uefi/efi/boot_services.h"
#include "uefi/efi/config_table.h"
#include "uefi/efi/runtime_services.h"
#include "uefi/efi/simple_text_input.h"
#include "uefi/efi/simple_text_output.h"
#include "uefi/efi/types.h"

// The bytes "IBI SYST".
constexpr UINT64 EFI_SYSTEM_TABLE_SIGNATURE = 0x5453595320494249ull;

// The image receives this table at entry and reaches the consoles, services and configuration
// tables through its pointers.
struct EFI_SYSTEM_TABLE {
  EFI_TABLE_HEADER Hdr;
  CHAR16 *FirmwareVendor;
  UINT32 FirmwareRevision;
  EFI_HANDLE ConsoleInHandle;
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL *ConIn;
  EFI_HANDLE ConsoleOutHandle;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *ConOut;
  EFI_HANDLE StandardErrorHandle;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *StdErr;
  EFI_RUNTIME_SERVICES *RuntimeServices;
  // Not to be used once ExitBootServices has succeeded; the console protocols end with it.
  EFI_BOOT_SERVICES *BootServices;
  UINTN NumberOfTableEntries;
  // An array of NumberOfTableEntries entries without an end marker, searched by comparing
  // VendorGuid.
  EFI_CONFIGURATION_TABLE *ConfigurationTable;
};

// Eleven 4-byte members follow the 24-byte header: 24 + 44 = 68.
static_assert(sizeof(VOID *) != 4 || offsetof(EFI_SYSTEM_TABLE, ConfigurationTable) == 68,
              "system-table layout");
