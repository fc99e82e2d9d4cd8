#include "entry/validate_memory_start.h"

#include "entry/device_tree_reader.h"
#include "entry/memory_bank_walk.h"

uint32_t read_root_cell_count(const void *tree, const char *property_name) {
  DeviceTreeReader reader;
  if (!reader.open(tree)) {
    return 1;
  }
  return memory_bank_walk::root_cell_count(reader, property_name);
}

uint32_t validate_memory_start(uint32_t calculated_start, const void *tree) {
  // The header check reads the magic before anything else, so an ATAG list
  // is not read past its first word.
  DeviceTreeReader reader;
  if (tree == nullptr || !reader.open(tree)) {
    return calculated_start;
  }
  return memory_bank_walk::memory_start_from_banks(calculated_start, reader);
}
