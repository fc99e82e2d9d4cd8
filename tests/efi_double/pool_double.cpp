/*
 * Serves pool allocations from the host heap and keeps a map of live blocks, through which frees
 * are checked and leaks can be counted. The constructor puts both functions into the boot services
 * table; they find the object through active_, so one double serves at a time.
 */
#include "tests/efi_double/pool_double.h"

#include <stdlib.h>
#include <string.h>

#include "tests/efi_double/firmware.h"

namespace efi_double {

PoolDouble *PoolDouble::active_ = nullptr;

PoolDouble::PoolDouble(Firmware &firmware) : firmware_(firmware) {
  active_ = this;
  firmware.boot_services.AllocatePool = allocate_pool;
  firmware.boot_services.FreePool = free_pool;
}

PoolDouble::~PoolDouble() {
  // Releases what the code under test never freed.
  for (auto &entry : live_) free(const_cast<void *>(entry.first));
  active_ = nullptr;
}

EFI_STATUS EFIAPI PoolDouble::allocate_pool(EFI_MEMORY_TYPE type, UINTN size, VOID **buffer) {
  PoolDouble &pool = *active_;
  pool.requests_.push_back({type, size});
  EFI_STATUS failure = pool.allocate_plan.next();
  if (failure != EFI_SUCCESS) return failure;
  if (!buffer || type == EfiPersistentMemory || type >= EfiMaxMemoryType)
    return EFI_INVALID_PARAMETER;
  // A request for zero bytes still gets a block of its own, as live_ needs a distinct non-null
  // key.
  void *block = malloc(size ? size : 1);
  memset(block, 0xa5, size);
  pool.live_[block] = {type, size};
  *buffer = block;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI PoolDouble::free_pool(VOID *buffer) {
  PoolDouble &pool = *active_;
  ++pool.free_calls_;
  auto it = pool.live_.find(buffer);
  if (it == pool.live_.end()) {
    pool.firmware_.report("FreePool of a buffer that is not allocated");
    return EFI_INVALID_PARAMETER;
  }
  // Reached only for a live block, so a second free of the same buffer is reported and never gets
  // to the heap.
  free(buffer);
  pool.live_.erase(it);
  return EFI_SUCCESS;
}

}  // namespace efi_double
