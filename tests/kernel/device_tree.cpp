/*
 * Walks a flattened device tree in place, copying nothing: results are offsets into the structure
 * block or pointers into the tree itself. The constructor checks the header and records both
 * blocks; unless it sets valid_, lookups find nothing. Each walk reads a tag with token(), then
 * lets node_name() or skip_property() check the item's bounds and give the offset of the next one.
 * A damaged item ends the walk, because those helpers then return nullptr or the block's end.
 */
#include "tests/kernel/device_tree.h"

namespace {

constexpr uint32_t FDT_MAGIC = 0xd00dfeed;
constexpr uint32_t BEGIN_NODE = 1, END_NODE = 2, PROP = 3, NOP = 4, END = 9;

// Rounds up to the 4-byte boundary on which tokens stand: 5 becomes 8, and 8 stays 8.
uint32_t align4(uint32_t value) { return (value + 3) & ~3u; }

// "memory" matches "memory" and "memory@40000000"; "memory@0" only itself.
bool component_matches(const char *component, uint32_t length, const char *name) {
  uint32_t i = 0;
  // A shorter name stops the loop at its own NUL, since the component holds none within length, so
  // the name is not read past its end.
  for (; i < length; ++i)
    if (name[i] != component[i]) return false;
  return name[i] == '\0' || name[i] == '@';
}

// Compares whole strings only: in a value of "a", NUL, "bc", NUL the compared strings start at 0
// and 2. Bytes after the last NUL are never compared, so text_equal() cannot run past the value.
bool list_holds(const TreeProperty &list, const char *wanted) {
  uint32_t start = 0;
  for (uint32_t i = 0; i < list.length; ++i) {
    if (list.value[i] != '\0') continue;
    if (text_equal(reinterpret_cast<const char *>(list.value + start), wanted)) return true;
    start = i + 1;
  }
  return false;
}

}  // namespace

uint32_t read_be32(const uint8_t *bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

uint64_t read_be64(const uint8_t *bytes) {
  return uint64_t{read_be32(bytes)} << 32 | read_be32(bytes + 4);
}

bool text_equal(const char *a, const char *b) {
  while (*a != '\0' && *a == *b) ++a, ++b;
  return *a == *b;
}

bool bytes_equal(const void *a, const void *b, uint32_t length) {
  // The volatile reads keep the compiler from turning this loop into a memcmp call, which nothing
  // here would provide.
  const auto *x = static_cast<const volatile uint8_t *>(a);
  const auto *y = static_cast<const volatile uint8_t *>(b);
  for (uint32_t i = 0; i < length; ++i)
    if (x[i] != y[i]) return false;
  return true;
}

// A missing property has length 0 and so also gives 0; a caller that must tell it from a stored
// zero needs found().
uint64_t TreeProperty::number() const {
  if (length == 4) return read_be32(value);
  if (length == 8) return read_be64(value);
  return 0;
}

const char *TreeProperty::text() const {
  if (length == 0 || value[length - 1] != '\0') return nullptr;
  return reinterpret_cast<const char *>(value);
}

DeviceTree::DeviceTree(uint32_t address) : base_(reinterpret_cast<const uint8_t *>(address)) {
  if (address == 0 || (address & 3) != 0 || read_be32(base_) != FDT_MAGIC) return;
  const uint32_t total_size = read_be32(base_ + 4);
  uint32_t structure = read_be32(base_ + 8), strings = read_be32(base_ + 12);
  uint32_t version = read_be32(base_ + 20);
  strings_size_ = read_be32(base_ + 32);
  structure_size_ = read_be32(base_ + 36);
  if (version < 16 || total_size < 40 || (structure & 3) != 0) return;
  // Testing the start first keeps the subtraction from wrapping, and subtracting rather than
  // adding keeps a huge size from overflowing past the check. With total_size 100 and structure
  // 60, at most 40 bytes are accepted.
  if (structure > total_size || structure_size_ > total_size - structure) return;
  if (strings > total_size || strings_size_ > total_size - strings) return;
  structure_ = base_ + structure;
  strings_ = reinterpret_cast<const char *>(base_ + strings);
  valid_ = true;
}

// Reading past the block's end as END makes the walks stop there without a check of their own.
uint32_t DeviceTree::token(uint32_t offset) const {
  return offset + 4 <= structure_size_ ? read_be32(structure_ + offset) : END;
}

// The name after a BEGIN_NODE token at `offset`; *next is the offset after it.
const char *DeviceTree::node_name(uint32_t offset, uint32_t *next) const {
  const char *name = reinterpret_cast<const char *>(structure_ + offset + 4);
  // An unterminated name gives nullptr and leaves *next unset. For a token at 0 and the name
  // "cpu", the NUL is at 7 and *next becomes 8.
  for (uint32_t i = offset + 4; i < structure_size_; ++i) {
    if (structure_[i] == '\0') {
      *next = align4(i + 1);
      return name;
    }
  }
  return nullptr;
}

const char *DeviceTree::property_name(uint32_t name_offset) const {
  for (uint32_t i = name_offset; i < strings_size_; ++i)
    if (strings_[i] == '\0') return strings_ + name_offset;
  return nullptr;
}

// Reads the PROP token at `offset`; returns the offset after it, or
// structure_size_ when the property runs past the block.
uint32_t DeviceTree::skip_property(uint32_t offset, TreeProperty *property,
                                   const char **name) const {
  // Both early returns leave *name and *property untouched, so callers preset name to nullptr to
  // recognise the failure.
  if (offset + 12 > structure_size_) return structure_size_;
  uint32_t length = read_be32(structure_ + offset + 4);
  if (length > structure_size_ - offset - 12) return structure_size_;
  *name = property_name(read_be32(structure_ + offset + 8));
  // An empty property still gets a non-null value, so found() holds for it. With offset 8 and
  // length 5 the value runs from 20 to 25 and the next token is at 28.
  property->value = structure_ + offset + 12;
  property->length = length;
  return align4(offset + 12 + length);
}

// A node is compared only when its parent is the deepest match, so subtrees off the path are
// walked but ignored. For "/a/b" with siblings a@0 (without b) and a@1 (with b), leaving a@0 puts
// rest back to "a/b", and a@1 is tried next.
uint32_t DeviceTree::node_by_path(const char *path) const {
  if (!valid_ || path[0] != '/') return NO_NODE;
  int depth = -1, matched = -1;  // matched: depth of the deepest node on the path so far
  const char *rest = path + 1;   // the components not yet matched
  const char *stack[16];         // where `rest` stood when each matched node began
  uint32_t offset = 0;
  while (offset < structure_size_) {
    uint32_t tag = token(offset);
    if (tag == BEGIN_NODE) {
      uint32_t next = 0;
      const char *name = node_name(offset, &next);
      // depth indexes stack, so nesting beyond 16 levels must end the search before the write
      // below.
      if (name == nullptr || ++depth >= 16) return NO_NODE;
      if (matched == depth - 1) {
        uint32_t length = 0;
        while (rest[length] != '\0' && rest[length] != '/') ++length;
        // The root uses up no component, so rest is already empty here only for the path "/".
        bool is_root = depth == 0;
        if (is_root || component_matches(rest, length, name)) {
          stack[depth] = rest;
          matched = depth;
          if (!is_root) rest += length + (rest[length] == '/' ? 1 : 0);
          if (*rest == '\0') return offset;
        }
      }
      offset = next;
    } else if (tag == END_NODE) {
      if (matched == depth) rest = stack[matched--];
      if (--depth < 0) return NO_NODE;
      offset += 4;
    } else if (tag == PROP) {
      TreeProperty ignored;
      const char *name = nullptr;
      offset = skip_property(offset, &ignored, &name);
    } else if (tag == NOP) {
      offset += 4;
    } else {
      return NO_NODE;
    }
  }
  return NO_NODE;
}

// node is the node begun last. No parent has to be restored at END_NODE, because a node's
// properties stand before its children.
uint32_t DeviceTree::node_by_compatible(const char *compatible) const {
  if (!valid_) return NO_NODE;
  uint32_t offset = 0, node = NO_NODE;
  while (offset < structure_size_) {
    uint32_t tag = token(offset);
    if (tag == BEGIN_NODE) {
      uint32_t next = 0;
      if (node_name(offset, &next) == nullptr) return NO_NODE;
      node = offset;
      offset = next;
    } else if (tag == PROP) {
      TreeProperty value;
      const char *name = nullptr;
      offset = skip_property(offset, &value, &name);
      if (node != NO_NODE && name != nullptr && text_equal(name, "compatible") &&
          list_holds(value, compatible))
        return node;
    } else if (tag == END_NODE || tag == NOP) {
      offset += 4;
    } else {
      return NO_NODE;
    }
  }
  return NO_NODE;
}

// A node's properties come before its children, so the search ends at the
// first token that is not a property.
TreeProperty DeviceTree::property(uint32_t node, const char *name) const {
  TreeProperty found;
  if (!valid_ || node == NO_NODE || token(node) != BEGIN_NODE) return found;
  uint32_t offset = 0;
  if (node_name(node, &offset) == nullptr) return found;
  while (offset < structure_size_) {
    uint32_t tag = token(offset);
    if (tag == NOP) {
      offset += 4;
      continue;
    }
    if (tag != PROP) break;
    TreeProperty value;
    const char *property_name = nullptr;
    offset = skip_property(offset, &value, &property_name);
    if (property_name != nullptr && text_equal(property_name, name)) return value;
  }
  return found;
}

TreeProperty DeviceTree::property(const char *path, const char *name) const {
  // A path that matches nothing passes NO_NODE on, so a missing node and a missing property look
  // the same to the caller.
  return property(node_by_path(path), name);
}
