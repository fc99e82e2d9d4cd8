// AllocatePages and FreePages of the double. Requests are recorded with
// their arguments. AllocateAnyPages and AllocateMaxAddress are served from
// page-aligned host memory (filled with 0xa5) unless the test queued an
// address to answer; AllocateAddress answers the address asked for. Those
// answers are not backed by memory: the code under test must not touch it.
#pragma once

#include <deque>
#include <map>
#include <vector>

#include "tests/efi_double/failure_plan.h"
#include "uefi/efi/memory.h"

namespace efi_double {

class Firmware;

class PagesDouble {
 public:
  struct Request {
    EFI_ALLOCATE_TYPE type;
    EFI_MEMORY_TYPE memory_type;
    UINTN pages;
    EFI_PHYSICAL_ADDRESS address_in;  // *Memory on entry: the limit or the address asked for
  };
  struct Free {
    EFI_PHYSICAL_ADDRESS address;
    UINTN pages;
  };

  explicit PagesDouble(Firmware &firmware);
  ~PagesDouble();
  PagesDouble(const PagesDouble &) = delete;
  PagesDouble &operator=(const PagesDouble &) = delete;

  const std::vector<Request> &requests() const { return requests_; }
  const std::vector<Free> &frees() const { return frees_; }
  size_t live_count() const { return live_.size(); }
  bool is_live(EFI_PHYSICAL_ADDRESS address) const { return live_.count(address) != 0; }

  // The next successful AllocateAnyPages or AllocateMaxAddress calls answer
  // these addresses, in order, without host memory behind them.
  std::deque<uint64_t> answers;

  FailurePlan allocate_plan;

 private:
  struct Live {
    UINTN pages;
    void *host;  // NULL when not backed
  };

  static EFI_STATUS EFIAPI allocate_pages(EFI_ALLOCATE_TYPE type, EFI_MEMORY_TYPE memory_type,
                                          UINTN pages, EFI_PHYSICAL_ADDRESS *memory);
  static EFI_STATUS EFIAPI free_pages(EFI_PHYSICAL_ADDRESS memory, UINTN pages);
  bool overlaps_live(EFI_PHYSICAL_ADDRESS address, UINTN pages) const;
  bool free_part(EFI_PHYSICAL_ADDRESS address, UINTN pages);

  Firmware &firmware_;
  std::vector<Request> requests_;
  std::vector<Free> frees_;
  std::map<uint64_t, Live> live_;
  static PagesDouble *active_;
};

}  // namespace efi_double
