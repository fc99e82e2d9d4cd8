#include "tests/memory_start/libfdt_tree.h"

#include <libfdt.h>

#include <cstring>

namespace {

constexpr uint32_t OLDEST_READ_VERSION = 16;
constexpr int PROPERTY_HEADER_BYTES = 12;

// A tree of version 16 has no structure-block size: its block reaches to
// the total size, as far as libfdt reads it too.
int structure_size(const void *blob) {
  if (fdt_version(blob) >= 17) return static_cast<int>(fdt_size_dt_struct(blob));
  return static_cast<int>(fdt_totalsize(blob) - fdt_off_dt_struct(blob));
}

// Whether `name`, found by libfdt, lies with its NUL inside the strings
// block: for a tree of version 16 libfdt looks for it anywhere up to the
// total size.
bool inside_strings_block(const void *blob, const char *name) {
  const char *strings = static_cast<const char *>(blob) + fdt_off_dt_strings(blob);
  const size_t offset = static_cast<size_t>(name - strings);
  const size_t room = fdt_size_dt_strings(blob);
  return offset < room && std::memchr(name, '\0', room - offset) != nullptr;
}

// libfdt steps from a property of length -12 onto that same property, for
// ever; the boot program's reader takes such a property as the end of the
// structure, and so does this. Whether the tags after `node` (after the
// start, for a negative node) reach one before the next node or the end.
bool steps_on_the_spot_before_next_node(const void *blob, int node) {
  int offset = 0;
  if (node >= 0 && fdt_next_tag(blob, node, &offset) != FDT_BEGIN_NODE) return false;
  for (;;) {
    int next;
    const uint32_t tag = fdt_next_tag(blob, offset, &next);
    if (tag == FDT_END || tag == FDT_BEGIN_NODE) return false;
    if (next <= offset) return true;
    offset = next;
  }
}

}  // namespace

bool libfdt_tree_opens(const void *blob) {
  return blob != nullptr && fdt_magic(blob) == FDT_MAGIC && fdt_check_header(blob) == 0 &&
         fdt_version(blob) >= OLDEST_READ_VERSION;
}

int32_t LibfdtTree::root() const { return fdt_path_offset(blob, "/"); }

int32_t LibfdtTree::next_node(int32_t node) const {
  if (steps_on_the_spot_before_next_node(blob, node)) return -FDT_ERR_BADSTRUCTURE;
  return fdt_next_node(blob, node, nullptr);
}

// libfdt checks that a property's tag and length lie inside the structure
// block, but reads its name offset, the header's last word, wherever that
// lies. The boot program's reader keeps every read inside the block and
// takes such a property as the end of the structure, and so does this, as
// for a property that libfdt steps onto again.
const uint8_t *LibfdtTree::property(int32_t node, const char *name, int32_t *length) const {
  const int bound = structure_size(blob);
  *length = -FDT_ERR_NOTFOUND;
  for (int at = fdt_first_property_offset(blob, node), next; at >= 0; at = next) {
    if (at > bound - PROPERTY_HEADER_BYTES) {
      *length = -FDT_ERR_TRUNCATED;
      return nullptr;
    }
    next = fdt_next_property_offset(blob, at);
    if (next == at) {  // the length -12: the structure ends here
      *length = -FDT_ERR_BADSTRUCTURE;
      return nullptr;
    }
    const char *found_name;
    int found_length;
    const void *value = fdt_getprop_by_offset(blob, at, &found_name, &found_length);
    if (value != nullptr && inside_strings_block(blob, found_name) &&
        std::strcmp(found_name, name) == 0) {
      *length = found_length;
      return static_cast<const uint8_t *>(value);
    }
  }
  return nullptr;
}
