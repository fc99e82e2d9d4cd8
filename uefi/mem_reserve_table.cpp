#include "uefi/mem_reserve_table.h"

#include "uefi/console/log.h"
#include "uefi/system_table.h"

void install_mem_reserve_table() {
  EFI_BOOT_SERVICES *boot = system_table->BootServices;
  VOID *pool;
  if (boot->AllocatePool(EfiLoaderData, sizeof(MemReserveTable), &pool) != EFI_SUCCESS) {
    log_print(LOG_ERROR "ERROR: Failed to allocate memreserve entry!\n");
    return;
  }
  MemReserveTable *table = static_cast<MemReserveTable *>(pool);
  table->size = 0;
  table->count = 0;
  table->next = 0;
  if (boot->InstallConfigurationTable(&VELTO_EFI_MEMRESERVE_TABLE_GUID, table) != EFI_SUCCESS) {
    log_print(LOG_ERROR "ERROR: Failed to install memreserve config table!\n");
    boot->FreePool(table);
  }
}
