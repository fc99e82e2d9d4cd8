#include "tests/cache/identity_map_model.h"

#include <stdexcept>

uint32_t page_directory_address(uint32_t kernel_address) {
  return (kernel_address - 0x4000) & ~0x3fffu;
}

std::vector<uint32_t> expected_page_directory(uint32_t kernel_address, uint32_t code_address,
                                              uint32_t cacheable_attrs) {
  uint64_t window_base = page_directory_address(kernel_address) & ~0x3ffffu;
  uint64_t first = (window_base + 0xfffff) >> 20;  // first section based at or above it
  uint64_t end = std::min<uint64_t>(first + 256, PAGE_DIRECTORY_ENTRIES);
  std::vector<uint32_t> entries(PAGE_DIRECTORY_ENTRIES);
  for (uint32_t i = 0; i < PAGE_DIRECTORY_ENTRIES; ++i) {
    bool in_window = i >= first && i < end;
    entries[i] = i << 20 | 0xc02 | (in_window ? cacheable_attrs : 0x10);
  }
  uint32_t code_section = code_address >> 20;
  for (uint32_t i = code_section; i <= code_section + 1 && i < PAGE_DIRECTORY_ENTRIES; ++i)
    entries[i] = i << 20 | 0xc00 | cacheable_attrs | 0x4;
  return entries;
}

std::vector<uint32_t> page_directory_from_runs(const std::vector<uint32_t> &runs) {
  if (runs.size() % 3) throw std::runtime_error("page directory runs are not triples");
  std::vector<uint32_t> entries;
  for (size_t i = 0; i < runs.size(); i += 3) {
    uint32_t first = runs[i], count = runs[i + 1], value = runs[i + 2];
    if (first != entries.size() || count == 0 || count > PAGE_DIRECTORY_ENTRIES - first)
      throw std::runtime_error("page directory runs do not follow each other");
    for (uint32_t k = 0; k < count; ++k, value += (value & 3) == 2 ? 1u << 20 : 0)
      entries.push_back(value);
  }
  if (entries.size() != PAGE_DIRECTORY_ENTRIES)
    throw std::runtime_error("page directory runs cover " + std::to_string(entries.size()) +
                             " entries");
  return entries;
}
