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
