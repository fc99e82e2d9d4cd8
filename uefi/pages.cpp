#include "uefi/pages.h"

#include "uefi/efi/memory.h"
#include "uefi/system_table.h"

namespace {

constexpr uint64_t PAGE_MASK = EFI_PAGE_SIZE - 1;

// Page counts are taken in 64 bits, so that a size near 4 GiB counts all of
// its pages instead of wrapping to a few.
UINTN pages_for(UINT32 size) {
  return static_cast<UINTN>((static_cast<uint64_t>(size) + PAGE_MASK) >> EFI_PAGE_SHIFT);
}

}  // namespace

EFI_STATUS allocate_pages_below(UINT32 size, UINT32 *addr, UINT32 max) {
  // The allocation ends at or below the last page boundary that is not above
  // max + 1; max 0xffffffff allows the whole 32-bit space.
  uint64_t end = (static_cast<uint64_t>(max) + 1) & ~PAGE_MASK;
  if (end == 0) return EFI_OUT_OF_RESOURCES;  // not one page fits below max
  EFI_PHYSICAL_ADDRESS address = end - 1;
  EFI_STATUS status = system_table->BootServices->AllocatePages(
      AllocateMaxAddress, EfiLoaderData, pages_for(size), &address);
  if (status == EFI_SUCCESS) *addr = static_cast<UINT32>(address);
  return status;
}

void free_pages_range(UINT32 size, UINT32 addr) {
  if (size == 0) return;
  system_table->BootServices->FreePages(addr, pages_for(size));
}
