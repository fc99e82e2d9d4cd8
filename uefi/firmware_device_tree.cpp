#include "uefi/firmware_device_tree.h"

#include <libfdt.h>

#include "uefi/config_tables.h"
#include "uefi/console/log.h"
#include "uefi/efi/device_tree_table.h"

const VOID *get_firmware_device_tree(UINT32 *size) {
  const VOID *tree = find_config_table(EFI_DTB_TABLE_GUID);
  if (!tree) return nullptr;
  if (fdt_check_header(tree) != 0) {
    log_print(LOG_ERROR "ERROR: Invalid header detected on UEFI supplied FDT, ignoring ...\n");
    return nullptr;
  }
  *size = fdt_totalsize(tree);
  return tree;
}
