#include "uefi/uefi_entry.h"

#include <libfdt.h>

#include "entry/stack_guard_slot.h"
#include "entry/uefi_reentry.h"
#include "lib/string_routines.h"
#include "uefi/build_tree_and_exit.h"
#include "uefi/command_line.h"
#include "uefi/console/log.h"
#include "uefi/cpu_state.h"
#include "uefi/efi/graphics_output.h"
#include "uefi/efi/loaded_image.h"
#include "uefi/features/dtb_files.h"
#include "uefi/features/initrd.h"
#include "uefi/features/rng_seed.h"
#include "uefi/features/secure_boot.h"
#include "uefi/features/tpm_event_log.h"
#include "uefi/firmware_device_tree.h"
#include "uefi/kernel_placement.h"
#include "uefi/mem_reserve_table.h"
#include "uefi/option_state.h"
#include "uefi/options.h"
#include "uefi/pages.h"
#include "uefi/properties_tables.h"
#include "uefi/screen_info.h"
#include "uefi/system_table.h"

namespace {

// What one run has taken and must give back, newest first, when a later
// step fails before boot services have been left. A size of 0 stands for
// nothing taken.
struct Holdings {
  char *command_line = nullptr;
  ScreenInfo *screen_info = nullptr;
  UINT32 reserve_address = 0, reserve_size = 0;
  UINT32 dtb_file_address = 0, dtb_file_size = 0;
  UINT32 initrd_address = 0, initrd_size = 0;
};

EFI_STATUS release(const Holdings &held, EFI_STATUS status) {
  free_pages_range(held.initrd_size, held.initrd_address);
  free_pages_range(held.dtb_file_size, held.dtb_file_address);
  free_pages_range(held.reserve_size, held.reserve_address);
  free_screen_info(held.screen_info);
  system_table->BootServices->FreePool(held.command_line);
  return status;
}

// A record for the graphics set-up, kept only when a Graphics Output handle
// exists and the set-up succeeds; the boot goes on without one otherwise.
ScreenInfo *probe_graphics() {
  UINTN size = 0;
  if (system_table->BootServices->LocateHandle(ByProtocol, &EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID,
                                               nullptr, &size, nullptr) != EFI_BUFFER_TOO_SMALL)
    return nullptr;
  ScreenInfo *screen_info = alloc_screen_info();
  if (screen_info &&
      setup_graphics_output(screen_info, &EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, size) != EFI_SUCCESS) {
    free_screen_info(screen_info);
    return nullptr;
  }
  return screen_info;
}

}  // namespace

UINT32 initrd_hard_limit(UINT32 kernel_execution_address) {
  const UINT32 block = kernel_execution_address & 0xffc00000;
  // A kernel in the top 512 MiB would wrap the limit to a low address, below
  // the kernel itself; the top of the 32-bit space is the limit there.
  if (block >= 0xe0000000) return 0xffffffff;
  return block + 0x20000000;
}

extern "C" EFI_STATUS uefi_entry(EFI_HANDLE image_handle, EFI_SYSTEM_TABLE *table) {
  // libfdt reads its stack guard through the global offset table, which is
  // not fixed up on this road.
  stack_guard_slot_set_runtime();
  system_table = table;
  if (table->Hdr.Signature != EFI_SYSTEM_TABLE_SIGNATURE) return EFI_INVALID_PARAMETER;

  EFI_STATUS status = check_cpu_state();
  if (status != EFI_SUCCESS) return status;

  EFI_BOOT_SERVICES *boot = table->BootServices;
  EFI_LOADED_IMAGE_PROTOCOL *loaded_image;
  status = boot->HandleProtocol(image_handle, &EFI_LOADED_IMAGE_PROTOCOL_GUID,
                                reinterpret_cast<VOID **>(&loaded_image));
  if (status != EFI_SUCCESS) {
    log_print(LOG_ERROR "ERROR: Failed to get loaded image protocol\n");
    return status;
  }

  Holdings held;
  UINT32 command_line_size;
  held.command_line = convert_command_line(loaded_image, &command_line_size);
  if (!held.command_line) {
    log_print(LOG_ERROR "ERROR: getting command line via LOADED_IMAGE_PROTOCOL\n");
    return EFI_OUT_OF_RESOURCES;
  }
  status = parse_options(held.command_line);
  if (status != EFI_SUCCESS) {
    log_print(LOG_ERROR "ERROR: Failed to parse options\n");
    return release(held, status);
  }
  log_print(LOG_INFO "Booting Velto Kernel...\n");

  held.screen_info = probe_graphics();

  UINT32 kernel_execution_address;
  status = place_kernel(&kernel_execution_address, &held.reserve_address, &held.reserve_size);
  if (status != EFI_SUCCESS) {
    log_print(LOG_ERROR "ERROR: Failed to relocate kernel\n");
    return release(held, status);
  }

  install_tpm_event_log();

  UINT32 tree_address = 0, tree_size = 0;
  if (get_secure_boot_state() == SECURE_BOOT_DISABLED) {
    status = load_cmdline_files(loaded_image, u"dtb=", 8, 0xffffffff, 0xffffffff,
                                &held.dtb_file_address, &held.dtb_file_size);
    if (status != EFI_SUCCESS) {
      log_print(LOG_ERROR "ERROR: Failed to load device tree!\n");
      return release(held, status);
    }
    tree_address = held.dtb_file_address;
    tree_size = held.dtb_file_size;
  } else if (strstr(held.command_line, "dtb=")) {
    log_print(LOG_ERROR "ERROR: Ignoring DTB from command line.\n");
  }

  if (tree_address) {
    log_print(LOG_INFO "Using DTB from command line\n");
  } else {
    tree_address = static_cast<UINT32>(reinterpret_cast<UINTN>(get_firmware_device_tree(&tree_size)));
    if (tree_address)
      log_print(LOG_INFO "Using DTB from configuration table\n");
    else
      log_print(LOG_INFO "Generating empty DTB\n");
  }

  if (!flag_noinitrd) {
    status = load_initrd(loaded_image, &held.initrd_address, &held.initrd_size, 0xffffffff,
                         initrd_hard_limit(kernel_execution_address));
    if (status != EFI_SUCCESS) log_print(LOG_ERROR "ERROR: Failed to load initrd!\n");
  }

  install_rng_seed();
  apply_firmware_properties_tables();
  install_mem_reserve_table();

  const VOID *source_tree = reinterpret_cast<const VOID *>(static_cast<UINTN>(tree_address));
  status = build_tree_and_exit_boot_services(image_handle, &tree_address, held.initrd_address,
                                             held.initrd_size, held.command_line, source_tree,
                                             tree_size);
  if (status != EFI_SUCCESS) {
    log_print(LOG_ERROR "ERROR: Failed to update FDT and exit boot services\n");
    return release(held, status);
  }

  // Boot services are gone: no firmware call and no message from here on.
  record_cpu_state_after_exit();
  const UINT32 packed_size = fdt_totalsize(reinterpret_cast<const VOID *>(
      static_cast<UINTN>(tree_address)));
  // The fix-up ahead adds the load offset to every slot of the table.
  stack_guard_slot_set_link();
  uefi_reentry(kernel_execution_address, tree_address, packed_size);
}
