#include "tests/memory_start/libfdt_memory_start.h"

#include <libfdt.h>

#include "entry/memory_bank_walk.h"

namespace {

// The three lookups the walk needs, as libfdt answers them.
struct LibfdtTree {
  const void *blob;

  int32_t root() const { return fdt_path_offset(blob, "/"); }
  int32_t next_node(int32_t node) const { return fdt_next_node(blob, node, nullptr); }
  const uint8_t *property(int32_t node, const char *name, int32_t *length) const {
    int found_length;
    const void *value = fdt_getprop(blob, node, name, &found_length);
    *length = found_length;
    return static_cast<const uint8_t *>(value);
  }
};

}  // namespace

uint32_t libfdt_validate_memory_start(uint32_t calculated_start, const void *tree) {
  if (tree == nullptr || fdt_magic(tree) != FDT_MAGIC || fdt_check_header(tree) != 0) {
    return calculated_start;
  }
  return memory_bank_walk::memory_start_from_banks(calculated_start, LibfdtTree{tree});
}
