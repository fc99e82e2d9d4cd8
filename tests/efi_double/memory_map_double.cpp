#include "tests/efi_double/memory_map_double.h"

#include <string.h>

#include "tests/efi_double/firmware.h"

namespace efi_double {

MemoryMapDouble *MemoryMapDouble::active_ = nullptr;

MemoryMapDouble::MemoryMapDouble(Firmware &firmware) : firmware_(firmware) {
  active_ = this;
  firmware.boot_services.GetMemoryMap = get_memory_map;
}

MemoryMapDouble::~MemoryMapDouble() { active_ = nullptr; }

void MemoryMapDouble::add(UINT32 type, EFI_PHYSICAL_ADDRESS start, UINT64 pages,
                          UINT64 attribute) {
  EFI_MEMORY_DESCRIPTOR d = {};
  d.Type = type;
  d.PhysicalStart = start;
  d.VirtualStart = 0;
  d.NumberOfPages = pages;
  d.Attribute = attribute;
  descriptors.push_back(d);
  ++map_key;
}

void MemoryMapDouble::add_filler(unsigned count) {
  for (unsigned i = 0; i < count; ++i) {
    add(EfiConventionalMemory, next_filler_, 1);
    next_filler_ += EFI_PAGE_SIZE;
  }
}

EFI_STATUS EFIAPI MemoryMapDouble::get_memory_map(UINTN *map_size, EFI_MEMORY_DESCRIPTOR *map,
                                                  UINTN *map_key, UINTN *descriptor_size,
                                                  UINT32 *descriptor_version) {
  MemoryMapDouble &self = *active_;
  self.calls_.push_back({map_size ? *map_size : 0, map != nullptr});
  EFI_STATUS status = self.answer(map_size, map, map_key, descriptor_size, descriptor_version);
  size_t call = self.calls_.size() - 1;
  if (call < self.growth_after_call.size()) self.add_filler(self.growth_after_call[call]);
  return status;
}

EFI_STATUS MemoryMapDouble::answer(UINTN *map_size, EFI_MEMORY_DESCRIPTOR *map, UINTN *key,
                                   UINTN *size_of_descriptor, UINT32 *version) {
  EFI_STATUS failure = plan.next();
  if (failure != EFI_SUCCESS) return failure;
  if (!map_size || !key || !size_of_descriptor || !version) {
    firmware_.report("GetMemoryMap: NULL argument");
    return EFI_INVALID_PARAMETER;
  }
  if (descriptor_size < sizeof(EFI_MEMORY_DESCRIPTOR)) {
    firmware_.report("memory map double: descriptor size below 40");
    return EFI_INVALID_PARAMETER;
  }
  UINTN needed = size_in_bytes();
  if (*map_size < needed) {
    *map_size = needed;
    *size_of_descriptor = descriptor_size;
    return EFI_BUFFER_TOO_SMALL;
  }
  if (!map) return EFI_INVALID_PARAMETER;
  uint8_t *out = reinterpret_cast<uint8_t *>(map);
  for (const EFI_MEMORY_DESCRIPTOR &d : descriptors) {
    memset(out, 0x5a, descriptor_size);
    memcpy(out, &d, sizeof(d));
    out += descriptor_size;
  }
  *map_size = needed - map_size_short_by;
  *key = map_key;
  *size_of_descriptor = descriptor_size;
  *version = descriptor_version;
  return EFI_SUCCESS;
}

}  // namespace efi_double
