// AllocatePool and FreePool of the double. Every buffer is a heap block of
// exactly the size asked for (so the sanitizer sees overruns), filled with
// 0xa5 so that reads of unwritten bytes show.
#pragma once

#include <map>
#include <vector>

#include "tests/efi_double/failure_plan.h"
#include "uefi/efi/memory.h"

namespace efi_double {

class Firmware;

class PoolDouble {
 public:
  struct Allocation {
    EFI_MEMORY_TYPE type;
    UINTN size;
  };

  explicit PoolDouble(Firmware &firmware);
  ~PoolDouble();
  PoolDouble(const PoolDouble &) = delete;
  PoolDouble &operator=(const PoolDouble &) = delete;

  // Every AllocatePool call, the failed ones included.
  const std::vector<Allocation> &requests() const { return requests_; }
  // Buffers handed out and not yet freed.
  size_t live_count() const { return live_.size(); }
  bool is_live(const void *buffer) const { return live_.count(buffer) != 0; }
  // The allocation of a live buffer; the test fails the lookup of another.
  const Allocation &allocation(const void *buffer) const { return live_.at(buffer); }
  unsigned free_calls() const { return free_calls_; }

  FailurePlan allocate_plan;

 private:
  static EFI_STATUS EFIAPI allocate_pool(EFI_MEMORY_TYPE type, UINTN size, VOID **buffer);
  static EFI_STATUS EFIAPI free_pool(VOID *buffer);

  Firmware &firmware_;
  std::vector<Allocation> requests_;
  std::map<const void *, Allocation> live_;
  unsigned free_calls_ = 0;
  static PoolDouble *active_;
};

}  // namespace efi_double
