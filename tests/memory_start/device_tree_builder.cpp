/*
 * Turns a plain node description into a flattened blob and then edits single words of it, so that
 * tests can hold trees libfdt's writer would not produce. build_tree drives the sequential writer
 * through write_node, and any libfdt error becomes an exception in check. The damage helpers find
 * their place with libfdt's lookups on the blob as it is at that moment, so an earlier edit can
 * hide a property from a later one.
 */
#include "tests/memory_start/device_tree_builder.h"

#include <libfdt.h>

#include <cstring>
#include <stdexcept>

Bytes cells(std::initializer_list<uint32_t> values) {
  Bytes out;
  for (uint32_t v : values) {
    // The highest byte goes first whatever the host's byte order: 0x40200000 becomes 40 20 00 00.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
  }
  return out;
}

Bytes text(const std::string &value) {
  Bytes out(value.begin(), value.end());
  out.push_back(0);
  return out;
}

Bytes raw(std::initializer_list<uint8_t> values) { return Bytes(values); }

TreeNode memory_node(const std::string &name, std::vector<std::pair<std::string, Bytes>> properties) {
  properties.insert(properties.begin(), {"device_type", text("memory")});
  return {name, std::move(properties), {}};
}

namespace {

void check(int err, const char *what) {
  // For calls that give 0 on success and a negative code otherwise; not for those that return an
  // offset.
  if (err != 0) throw std::runtime_error(std::string(what) + ": " + fdt_strerror(err));
}

void write_node(void *fdt, const TreeNode &node) {
  check(fdt_begin_node(fdt, node.name.c_str()), "fdt_begin_node");
  for (const auto &[name, value] : node.properties) {
    check(fdt_property(fdt, name.c_str(), value.data(), int(value.size())), "fdt_property");
  }
  // Children follow all the properties, since the format lets no property come after a subnode.
  for (const TreeNode &child : node.children) write_node(fdt, child);
  check(fdt_end_node(fdt), "fdt_end_node");
}

}  // namespace

Bytes build_tree(const TreeNode &root) {
  // A tree that outgrows these 64 KiB makes a writer call fail, and check throws.
  Bytes scratch(64 * 1024);
  void *fdt = scratch.data();
  check(fdt_create(fdt, int(scratch.size())), "fdt_create");
  check(fdt_finish_reservemap(fdt), "fdt_finish_reservemap");
  write_node(fdt, root);
  check(fdt_finish(fdt), "fdt_finish");
  // A fresh vector holds exactly its bytes: no spare capacity behind them.
  return Bytes(scratch.begin(), scratch.begin() + fdt_totalsize(fdt));
}

namespace {

void store_be32(uint8_t *at, uint32_t value) {
  const Bytes b = cells({value});
  std::memcpy(at, b.data(), b.size());
}

}  // namespace

uint32_t header_field(const Bytes &blob, HeaderField field) {
  const uint8_t *at = blob.data() + size_t(field);
  // The casts come before the shifts because a byte of 0x80 or more, promoted to int, would reach
  // the sign bit at 24.
  return uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 | uint32_t(at[2]) << 8 | at[3];
}

void set_header_field(Bytes &blob, HeaderField field, uint32_t value) {
  store_be32(blob.data() + size_t(field), value);
}

size_t property_header_offset(const Bytes &blob, const std::string &node_path,
                              const std::string &property) {
  const int node = fdt_path_offset(blob.data(), node_path.c_str());
  if (node < 0) throw std::runtime_error("no node " + node_path);
  const struct fdt_property *found = fdt_get_property(blob.data(), node, property.c_str(), nullptr);
  if (found == nullptr) throw std::runtime_error("no property " + property + " in " + node_path);
  return size_t(reinterpret_cast<const uint8_t *>(found) - blob.data());
}

void set_property_length(Bytes &blob, const std::string &node_path, const std::string &property,
                         uint32_t length) {
  // The length follows the four-byte tag.
  store_be32(blob.data() + property_header_offset(blob, node_path, property) + 4, length);
}

void set_property_name_offset(Bytes &blob, const std::string &node_path,
                              const std::string &property, uint32_t name_offset) {
  // The name offset is the third word, after tag and length.
  store_be32(blob.data() + property_header_offset(blob, node_path, property) + 8, name_offset);
}

Bytes as_version_16(Bytes blob) {
  set_header_field(blob, HeaderField::version, 16);
  set_header_field(blob, HeaderField::last_compatible_version, 16);
  set_header_field(blob, HeaderField::structure_size, 0);
  return blob;
}

Bytes with_structure_block_last(const Bytes &blob) {
  const uint32_t structure = header_field(blob, HeaderField::structure_offset);
  const uint32_t strings = header_field(blob, HeaderField::strings_offset);
  const uint32_t strings_size = header_field(blob, HeaderField::strings_size);
  if (strings < structure) throw std::runtime_error("the strings block already comes first");
  Bytes out(blob.begin(), blob.begin() + structure);
  out.insert(out.end(), blob.begin() + strings, blob.begin() + strings + strings_size);
  // With the structure at 56 and 27 bytes of strings, 83 bytes are padded to 84, where the
  // structure then begins.
  out.resize((out.size() + 3) & ~size_t{3}, 0);  // tags stay word-aligned
  const uint32_t moved_structure = uint32_t(out.size());
  // Copies everything from the structure's start up to the strings, so any gap between the two
  // blocks comes along.
  out.insert(out.end(), blob.begin() + structure, blob.begin() + strings);
  set_header_field(out, HeaderField::strings_offset, structure);
  set_header_field(out, HeaderField::structure_offset, moved_structure);
  set_header_field(out, HeaderField::total_size, uint32_t(out.size()));
  return Bytes(out.begin(), out.end());
}

void nop_property(Bytes &blob, const std::string &node_path, const std::string &property) {
  const int node = fdt_path_offset(blob.data(), node_path.c_str());
  if (node < 0) throw std::runtime_error("no node " + node_path);
  // The no-op tags fill the property's own space, so offsets and sizes stay as they were.
  check(fdt_nop_property(blob.data(), node, property.c_str()), "fdt_nop_property");
}
