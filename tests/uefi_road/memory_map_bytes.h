// A memory map as the firmware lays it out: descriptors back to back at a
// descriptor size that may exceed the 40-byte record (the bytes behind it
// are filled with 0x5a, as the firmware double does).
#pragma once

#include <cstring>
#include <vector>

#include "uefi/efi/memory.h"

class MemoryMapBytes {
 public:
  explicit MemoryMapBytes(UINTN descriptor_size = sizeof(EFI_MEMORY_DESCRIPTOR))
      : descriptor_size_(descriptor_size) {}

  void add(UINT32 type, UINT64 physical, UINT64 pages, UINT64 attribute,
           UINT64 virtual_start = 0) {
    std::vector<UINT8> entry(descriptor_size_, 0x5a);
    EFI_MEMORY_DESCRIPTOR d{};
    d.Type = type;
    d.PhysicalStart = physical;
    d.VirtualStart = virtual_start;
    d.NumberOfPages = pages;
    d.Attribute = attribute;
    memcpy(entry.data(), &d, sizeof d);
    bytes_.insert(bytes_.end(), entry.begin(), entry.end());
  }

  EFI_MEMORY_DESCRIPTOR *data() { return reinterpret_cast<EFI_MEMORY_DESCRIPTOR *>(bytes_.data()); }
  UINTN size() const { return bytes_.size(); }
  UINTN descriptor_size() const { return descriptor_size_; }
  EFI_MEMORY_DESCRIPTOR at(size_t index) const { return read(bytes_.data(), index); }

  // Descriptor `index` of any buffer laid out at this descriptor size.
  EFI_MEMORY_DESCRIPTOR read(const UINT8 *buffer, size_t index) const {
    EFI_MEMORY_DESCRIPTOR d;
    memcpy(&d, buffer + index * descriptor_size_, sizeof d);
    return d;
  }

 private:
  UINTN descriptor_size_;
  std::vector<UINT8> bytes_;
};
