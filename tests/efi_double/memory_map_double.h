// GetMemoryMap of the double: a map of descriptors that the test sets up,
// written at a descriptor size of the test's choosing (the bytes behind the
// 40 of a descriptor are filled with 0x5a). The map may grow after every
// call, as it does on real firmware when memory is allocated between two
// reads; the key changes with every change of the map.
#pragma once

#include <vector>

#include "tests/efi_double/failure_plan.h"
#include "uefi/efi/memory.h"

namespace efi_double {

class Firmware;

class MemoryMapDouble {
 public:
  struct Call {
    UINTN offered_size;  // *MemoryMapSize on entry
    bool had_buffer;
  };

  explicit MemoryMapDouble(Firmware &firmware);
  ~MemoryMapDouble();
  MemoryMapDouble(const MemoryMapDouble &) = delete;
  MemoryMapDouble &operator=(const MemoryMapDouble &) = delete;

  // Appends a descriptor (the map changes, and so does the key).
  void add(UINT32 type, EFI_PHYSICAL_ADDRESS start, UINT64 pages, UINT64 attribute = 0);
  // Appends `count` conventional-memory descriptors of one page each.
  void add_filler(unsigned count);
  size_t size_in_bytes() const { return descriptors.size() * descriptor_size; }

  const std::vector<Call> &calls() const { return calls_; }

  std::vector<EFI_MEMORY_DESCRIPTOR> descriptors;
  UINTN descriptor_size = sizeof(EFI_MEMORY_DESCRIPTOR);
  // Bytes by which the map size reported falls short of the descriptors
  // written: the last one then lies partly past the map, as stale bytes
  // of an earlier, longer map would.
  UINTN map_size_short_by = 0;
  UINT32 descriptor_version = EFI_MEMORY_DESCRIPTOR_VERSION;
  UINTN map_key = 0x100;
  // Descriptors appended after GetMemoryMap call number i (0 is the
  // first), whatever its answer; none after the calls beyond the list.
  std::vector<unsigned> growth_after_call;
  // Calls that answer another status without touching the arguments.
  FailurePlan plan;

 private:
  static EFI_STATUS EFIAPI get_memory_map(UINTN *map_size, EFI_MEMORY_DESCRIPTOR *map,
                                          UINTN *map_key, UINTN *descriptor_size,
                                          UINT32 *descriptor_version);
  EFI_STATUS answer(UINTN *map_size, EFI_MEMORY_DESCRIPTOR *map, UINTN *map_key,
                    UINTN *descriptor_size, UINT32 *descriptor_version);

  Firmware &firmware_;
  std::vector<Call> calls_;
  EFI_PHYSICAL_ADDRESS next_filler_ = 0x80000000;
  static MemoryMapDouble *active_;
};

}  // namespace efi_double
