#include "tests/memory_start/libfdt_memory_start.h"

#include <libfdt.h>

#include <cstring>

#include "entry/memory_bank_walk.h"

namespace {

// The three lookups the walk needs, as libfdt answers them, with one bound
// added: libfdt checks that a property's tag and length lie inside the
// structure block, but reads its name offset, the header's last word,
// wherever that lies. The boot program's reader keeps every read inside the
// block and takes such a property as the end of the structure, which is
// what the property lookup here does too.
struct LibfdtTree {
  const void *blob;

  static constexpr int PROPERTY_HEADER_BYTES = 12;

  int32_t root() const { return fdt_path_offset(blob, "/"); }
  int32_t next_node(int32_t node) const { return fdt_next_node(blob, node, nullptr); }
  const uint8_t *property(int32_t node, const char *name, int32_t *length) const {
    const int structure_size = static_cast<int>(fdt_size_dt_struct(blob));
    *length = -FDT_ERR_NOTFOUND;
    for (int at = fdt_first_property_offset(blob, node); at >= 0;
         at = fdt_next_property_offset(blob, at)) {
      if (at > structure_size - PROPERTY_HEADER_BYTES) {
        *length = -FDT_ERR_TRUNCATED;
        return nullptr;
      }
      const char *found_name;
      int found_length;
      const void *value = fdt_getprop_by_offset(blob, at, &found_name, &found_length);
      if (value != nullptr && std::strcmp(found_name, name) == 0) {
        *length = found_length;
        return static_cast<const uint8_t *>(value);
      }
    }
    return nullptr;
  }
};

}  // namespace

uint32_t libfdt_validate_memory_start(uint32_t calculated_start, const void *tree) {
  if (tree == nullptr || fdt_magic(tree) != FDT_MAGIC || fdt_check_header(tree) != 0) {
    return calculated_start;
  }
  return memory_bank_walk::memory_start_from_banks(calculated_start, LibfdtTree{tree});
}
