#include "uefi/kernel_device_tree.h"

#include <libfdt.h>

#include "lib/string_routines.h"
#include "uefi/console/log.h"
#include "uefi/system_table.h"

namespace {

bool copy_source(VOID *tree, const VOID *source, UINT32 source_size) {
  if (fdt_check_header(source) != 0) {
    log_print(LOG_ERROR "ERROR: Device Tree header not valid!\n");
    return false;
  }
  if (source_size != 0 && source_size < fdt_totalsize(source)) {
    log_print(LOG_ERROR "ERROR: Truncated device tree! foo!\n");
    return false;
  }
  return fdt_open_into(source, tree, NEW_TREE_SIZE) == 0;
}

bool create_empty_tree(VOID *tree) {
  if (fdt_create_empty_tree(tree, NEW_TREE_SIZE) != 0) return false;
  const int root = fdt_path_offset(tree, "/");
  fdt_setprop_u32(tree, root, "#address-cells", 2);
  fdt_setprop_u32(tree, root, "#size-cells", 2);
  return true;
}

void remove_memory_reservations(VOID *tree) {
  for (int index = fdt_num_mem_rsv(tree) - 1; index >= 0; --index) fdt_del_mem_rsv(tree, index);
}

int find_or_add_chosen(VOID *tree) {
  const int chosen = fdt_subnode_offset(tree, 0, "chosen");
  if (chosen >= 0) return chosen;
  return fdt_add_subnode(tree, 0, "chosen");
}

bool fill_tree(VOID *tree, const char *command_line, UINT64 initrd_address, UINT64 initrd_size,
               const VOID *source, UINT32 source_size) {
  if (source ? !copy_source(tree, source, source_size) : !create_empty_tree(tree)) return false;
  remove_memory_reservations(tree);

  int chosen = find_or_add_chosen(tree);
  if (chosen < 0) return false;
  if (command_line && command_line[0] &&
      fdt_setprop(tree, chosen, "bootargs", command_line, strlen(command_line) + 1) != 0)
    return false;
  if (initrd_size != 0 &&
      (fdt_setprop_u64(tree, chosen, "velto,initrd-start", initrd_address) != 0 ||
       fdt_setprop_u64(tree, chosen, "velto,initrd-end", initrd_address + initrd_size) != 0))
    return false;

  // Node offsets can shift while the tree grows; look /chosen up again.
  chosen = fdt_subnode_offset(tree, 0, "chosen");
  if (fdt_setprop_u64(tree, chosen, "velto,uefi-system-table",
                      reinterpret_cast<UINTN>(system_table)) != 0 ||
      fdt_setprop_u64(tree, chosen, CHOSEN_MMAP_START, ~0ull) != 0 ||
      fdt_setprop_u32(tree, chosen, CHOSEN_MMAP_SIZE, ~0u) != 0 ||
      fdt_setprop_u32(tree, chosen, CHOSEN_MMAP_DESC_SIZE, ~0u) != 0 ||
      fdt_setprop_u32(tree, chosen, CHOSEN_MMAP_DESC_VER, ~0u) != 0)
    return false;

  fdt_pack(tree);
  return true;
}

}  // namespace

EFI_STATUS build_kernel_device_tree(VOID *tree, const char *command_line, UINT64 initrd_address,
                                    UINT64 initrd_size, const VOID *source, UINT32 source_size) {
  if (!fill_tree(tree, command_line, initrd_address, initrd_size, source, source_size)) {
    log_print(LOG_ERROR "ERROR: Unable to construct new device tree.\n");
    return EFI_LOAD_ERROR;
  }
  return EFI_SUCCESS;
}
