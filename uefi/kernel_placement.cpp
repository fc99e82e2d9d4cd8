#include "uefi/kernel_placement.h"

#include "entry/kernel_sizes.h"
#include "uefi/allocate_lowest_above.h"
#include "uefi/console/log.h"
#include "uefi/efi/memory.h"
#include "uefi/system_table.h"

namespace {

// One 2 MiB block more than the reserve, so that a 2 MiB boundary with the
// reserve behind it lies in the allocation wherever it starts.
constexpr UINT32 PLACEMENT_REQUEST = KERNEL_RESERVE_SIZE + KERNEL_BASE_ALIGN;

// From the kernel execution address to the end of the reserve: what the
// kernel image and its zero-initialised data, which lies behind it, have.
constexpr UINT32 KERNEL_ROOM = KERNEL_RESERVE_SIZE - (TEXT_OFFSET - KERNEL_BASE_SLACK);

void give_back(UINT32 address, UINT32 bytes) {
  system_table->BootServices->FreePages(address, bytes / EFI_PAGE_SIZE);
}

// A kernel that does not fit would be decompressed, and would clear its
// zero-initialised data, past the reserve into memory that the final memory
// map hands out as free.
EFI_STATUS check_kernel_fits() {
  const UINT32 image = read_kernel_size();
  const UINT32 zero_initialised = read_kernel_bss_size();
  const UINT64 needed = UINT64{image} + zero_initialised;
  if (needed <= KERNEL_ROOM) return EFI_SUCCESS;
  log_print(LOG_ERROR
            "ERROR: Kernel needs %llu bytes (%lu image + %lu zero-initialised), more than the %lu "
            "bytes reserved for it\n",
            static_cast<unsigned long long>(needed), static_cast<unsigned long>(image),
            static_cast<unsigned long>(zero_initialised), static_cast<unsigned long>(KERNEL_ROOM));
  return EFI_BAD_BUFFER_SIZE;
}

}  // namespace

EFI_STATUS place_kernel(UINT32 *execution_address, UINT32 *reserve_address, UINT32 *reserve_size) {
  EFI_STATUS status = check_kernel_fits();
  if (status != EFI_SUCCESS) return status;

  UINT32 allocation;
  status = allocate_lowest_above(PLACEMENT_REQUEST, EFI_PAGE_SIZE, &allocation, 0);
  if (status != EFI_SUCCESS) {
    log_print(LOG_ERROR "ERROR: Unable to allocate memory for uncompressed kernel.\n");
    return status;
  }

  UINT32 kernel_base = allocation & ~(KERNEL_BASE_ALIGN - 1);
  if (allocation - kernel_base > KERNEL_BASE_SLACK) {
    kernel_base += KERNEL_BASE_ALIGN;
    log_print(LOG_INFO "Free memory starts at 0x%lx, setting kernel_base to 0x%lx\n",
              static_cast<unsigned long>(allocation), static_cast<unsigned long>(kernel_base));
  }

  const UINT32 reserve = kernel_base + KERNEL_BASE_SLACK;
  const UINT32 reserve_end = reserve + KERNEL_RESERVE_SIZE;
  if (reserve > allocation) give_back(allocation, reserve - allocation);
  give_back(reserve_end, allocation + PLACEMENT_REQUEST - reserve_end);

  *execution_address = kernel_base + TEXT_OFFSET;
  *reserve_address = reserve;
  *reserve_size = KERNEL_RESERVE_SIZE;
  log_print(LOG_DEBUG "DEBUG: image addr == 0x%lx, reserve_addr == 0x%lx\n",
            static_cast<unsigned long>(*execution_address), static_cast<unsigned long>(reserve));
  return EFI_SUCCESS;
}
