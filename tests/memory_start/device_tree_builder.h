// Builds flattened device trees for the tests with libfdt's sequential-write
// interface, from a plain description of nodes and properties.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using Bytes = std::vector<uint8_t>;

struct TreeNode {
  std::string name;
  std::vector<std::pair<std::string, Bytes>> properties;
  std::vector<TreeNode> children;
};

// Big-endian 32-bit cells.
Bytes cells(std::initializer_list<uint32_t> values);
// A NUL-terminated string value.
Bytes text(const std::string &value);
// Raw bytes, for values that are neither (no terminator, odd lengths).
Bytes raw(std::initializer_list<uint8_t> values);

// A node with device_type "memory" and the given properties.
TreeNode memory_node(const std::string &name, std::vector<std::pair<std::string, Bytes>> properties);

// The blob, exactly fdt_totalsize bytes long, so that a read past its end
// is caught by the address sanitizer.
Bytes build_tree(const TreeNode &root);

// Byte-level damage of a built tree, for headers and fields that the
// library's writer never produces. Header words by their byte offset:
enum class HeaderField : size_t {
  total_size = 4,
  structure_offset = 8,
  strings_offset = 12,
  reservation_map_offset = 16,
  version = 20,
  last_compatible_version = 24,
  strings_size = 32,
  structure_size = 36,
};
uint32_t header_field(const Bytes &blob, HeaderField field);
void set_header_field(Bytes &blob, HeaderField field, uint32_t value);

// Where the header (tag, length, name offset) of the property `property` of
// the node at `node_path` begins in the blob; throws when there is none.
size_t property_header_offset(const Bytes &blob, const std::string &node_path,
                              const std::string &property);

// The length word or the name-offset word of the property `property` of the
// node at `node_path`, found in the intact blob; throws when there is none.
void set_property_length(Bytes &blob, const std::string &node_path, const std::string &property,
                         uint32_t length);
void set_property_name_offset(Bytes &blob, const std::string &node_path,
                              const std::string &property, uint32_t name_offset);

// A version-17 tree as a tree of version 16: the version set, and the word
// where version 17 keeps the structure block's size cleared, as dtc -V 16
// writes it.
Bytes as_version_16(Bytes blob);

// The same tree with its strings block moved in front of the structure
// block (padded to a whole word), so that the structure block ends the blob.
Bytes with_structure_block_last(const Bytes &blob);

// Replaces the property `property` of the node at `node_path` with no-op
// tags, as libfdt's fdt_nop_property does; throws when there is none.
void nop_property(Bytes &blob, const std::string &node_path, const std::string &property);
