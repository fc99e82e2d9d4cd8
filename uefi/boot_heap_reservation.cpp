#include "uefi/boot_heap_reservation.h"

#include "uefi/console/log.h"
#include "uefi/efi/memory.h"
#include "uefi/system_table.h"

// From the link layout: the heap runs from the boot stack's top to here.
extern "C" const char boot_stack_top[], boot_heap_end[];

namespace {

UINT32 page_round_up(UINTN address) {
  return static_cast<UINT32>((address + EFI_PAGE_SIZE - 1) & ~(EFI_PAGE_SIZE - 1));
}

}  // namespace

EFI_STATUS reserve_boot_heap(UINT32 *address, UINT32 *size) {
  // The firmware allocated whole pages from the image's page-aligned base up
  // to the image size, which is the boot stack's top rounded up to 0x200:
  // those pages end where the boot stack's top rounds up to a page.
  const UINT32 start = page_round_up(reinterpret_cast<UINTN>(boot_stack_top));
  const UINT32 end = page_round_up(reinterpret_cast<UINTN>(boot_heap_end));
  EFI_PHYSICAL_ADDRESS pages = start;
  EFI_STATUS status = system_table->BootServices->AllocatePages(
      AllocateAddress, EfiLoaderData, (end - start) / EFI_PAGE_SIZE, &pages);
  if (status != EFI_SUCCESS) {
    log_print(LOG_ERROR "ERROR: Unable to reserve the boot heap at 0x%lx-0x%lx\n",
              static_cast<unsigned long>(start), static_cast<unsigned long>(end));
    return status;
  }
  *address = start;
  *size = end - start;
  return EFI_SUCCESS;
}
