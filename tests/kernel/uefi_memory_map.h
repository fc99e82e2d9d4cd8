// The final UEFI memory map that a kernel started through the UEFI road
// finds through /chosen (velto,uefi-mmap-start, -size, -desc-size,
// -desc-ver), and what it is needed for with the MMU off: once
// SetVirtualAddressMap has run, the firmware's own pointers (those in its
// system table among them) are virtual addresses of its runtime regions,
// which only this map turns back into physical ones.
#pragma once

#include <stdint.h>

#include "tests/kernel/device_tree.h"

// Filled by UefiMemoryMap::descriptor (no initialisers: the test kernel has
// no memset for the compiler to call).
struct UefiMemoryDescriptor {
  static constexpr uint64_t RUNTIME = 1ull << 63;  // EFI_MEMORY_RUNTIME

  uint32_t type;
  uint64_t physical_start, virtual_start, pages, attribute;

  bool runtime() const { return (attribute & RUNTIME) != 0; }
  uint64_t physical_end() const { return physical_start + pages * 4096; }
};

class UefiMemoryMap {
 public:
  static constexpr uint32_t MIN_DESCRIPTOR_SIZE = 40;

  explicit UefiMemoryMap(const DeviceTree &tree);

  // The four /chosen values as found (0 where a property is missing).
  uint64_t start() const { return start_; }
  uint32_t size() const { return size_; }
  uint32_t descriptor_size() const { return descriptor_size_; }
  uint32_t version() const { return version_; }
  // A map the test kernel can walk: below 4 GiB, not empty, descriptors at
  // least as large as the record.
  bool walkable() const { return walkable_; }

  // The descriptor at byte `offset`; false past the map's end or when the
  // map is not walkable.
  bool descriptor(uint32_t offset, UefiMemoryDescriptor *out) const;
  uint32_t next(uint32_t offset) const { return offset + descriptor_size_; }

  // `address` when it lies in no runtime region's virtual range, else the
  // physical address behind it. Firmware pointers that were never converted
  // (or a map laid out with physical addresses) come back unchanged.
  uint64_t physical_address(uint64_t address) const;

 private:
  uint64_t start_ = 0;
  uint32_t size_ = 0, descriptor_size_ = 0, version_ = 0;
  bool walkable_ = false;
};
