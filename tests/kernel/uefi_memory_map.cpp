/*
 * Takes the map's place and layout from /chosen once, then decodes descriptors from memory on
 * demand, keeping no copy of the map. Walks start at offset 0 and step with next() until
 * descriptor() returns false.
 */
#include "tests/kernel/uefi_memory_map.h"

#include "tests/kernel/little_endian.h"

namespace {
// Byte offsets in a record: padding follows the 4-byte TYPE, and ATTRIBUTE ends at 40, which is
// MIN_DESCRIPTOR_SIZE.
constexpr uint32_t TYPE = 0, PHYSICAL_START = 8, VIRTUAL_START = 16, PAGES = 24, ATTRIBUTE = 32;
}

UefiMemoryMap::UefiMemoryMap(const DeviceTree &tree) {
  start_ = tree.property("/chosen", "velto,uefi-mmap-start").number();
  size_ = static_cast<uint32_t>(tree.property("/chosen", "velto,uefi-mmap-size").number());
  descriptor_size_ =
      static_cast<uint32_t>(tree.property("/chosen", "velto,uefi-mmap-desc-size").number());
  version_ = static_cast<uint32_t>(tree.property("/chosen", "velto,uefi-mmap-desc-ver").number());
  walkable_ = start_ != 0 && start_ + size_ <= (1ull << 32) && size_ != 0 &&
              descriptor_size_ >= MIN_DESCRIPTOR_SIZE;
}

bool UefiMemoryMap::descriptor(uint32_t offset, UefiMemoryDescriptor *out) const {
  // The offset is compared with size_ first so that the subtraction cannot wrap.
  if (!walkable_ || offset >= size_ || size_ - offset < MIN_DESCRIPTOR_SIZE) return false;
  const uint8_t *bytes = reinterpret_cast<const uint8_t *>(static_cast<uint32_t>(start_) + offset);
  out->type = read_le32(bytes + TYPE);
  out->physical_start = read_le64(bytes + PHYSICAL_START);
  out->virtual_start = read_le64(bytes + VIRTUAL_START);
  out->pages = read_le64(bytes + PAGES);
  out->attribute = read_le64(bytes + ATTRIBUTE);
  return true;
}

uint64_t UefiMemoryMap::physical_address(uint64_t address) const {
  UefiMemoryDescriptor d;
  for (uint32_t offset = 0; descriptor(offset, &d); offset = next(offset)) {
    // An identity-mapped region would change nothing and is skipped. With virtual_start 0x40000000
    // and physical_start 0x7f000000, address 0x40000123 becomes 0x7f000123.
    if (!d.runtime() || d.virtual_start == d.physical_start) continue;
    if (address >= d.virtual_start && address - d.virtual_start < d.pages * 4096)
      return d.physical_start + (address - d.virtual_start);
  }
  return address;
}
