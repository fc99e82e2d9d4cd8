#include "uefi/screen_info.h"

#include "uefi/system_table.h"

ScreenInfo *alloc_screen_info() {
  EFI_BOOT_SERVICES *boot = system_table->BootServices;
  VOID *record;
  if (boot->AllocatePool(EfiRuntimeServicesData, sizeof(ScreenInfo), &record) != EFI_SUCCESS)
    return nullptr;
  if (boot->InstallConfigurationTable(&VELTO_EFI_ARM_SCREEN_INFO_TABLE_GUID, record) !=
      EFI_SUCCESS) {
    boot->FreePool(record);
    return nullptr;
  }
  return static_cast<ScreenInfo *>(record);
}

void free_screen_info(ScreenInfo *screen_info) {
  if (!screen_info) return;
  EFI_BOOT_SERVICES *boot = system_table->BootServices;
  boot->InstallConfigurationTable(&VELTO_EFI_ARM_SCREEN_INFO_TABLE_GUID, nullptr);
  boot->FreePool(screen_info);
}
