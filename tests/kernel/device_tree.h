// A small reader of a flattened device tree for the test kernel's checks.
// It trusts nothing it reads: every offset and length is checked against the
// header's sizes, so a broken tree gives "not found", never a wild read.
// Addresses are 32-bit: the test kernel runs with the MMU off on a 32-bit
// core, so every tree it can see lies below 4 GiB.
#pragma once

#include <stdint.h>

uint32_t read_be32(const uint8_t *bytes);
uint64_t read_be64(const uint8_t *bytes);

struct TreeProperty {
  const uint8_t *value = nullptr;
  uint32_t length = 0;

  bool found() const { return value != nullptr; }
  // The value as one cell or two; 0 when the length is not 4 or 8 bytes.
  uint64_t number() const;
  // The value as a NUL-terminated string within its length, else nullptr.
  const char *text() const;
};

class DeviceTree {
 public:
  static constexpr uint32_t NO_NODE = 0xffffffff;

  explicit DeviceTree(uint32_t address);

  // Magic, version 16 or later, and blocks that lie inside totalsize.
  bool valid() const { return valid_; }

  // A node by its path from the root ("/", "/chosen", "/memory"); a
  // component without a unit address also matches "name@unit". Returns the
  // node's offset in the structure block, or NO_NODE.
  uint32_t node_by_path(const char *path) const;
  // The first node whose "compatible" list holds `compatible`, or NO_NODE.
  uint32_t node_by_compatible(const char *compatible) const;
  // A property of the node (not of its children).
  TreeProperty property(uint32_t node, const char *name) const;
  TreeProperty property(const char *path, const char *name) const;

 private:
  const uint8_t *base_ = nullptr;
  const uint8_t *structure_ = nullptr;
  const char *strings_ = nullptr;
  uint32_t structure_size_ = 0, strings_size_ = 0;
  bool valid_ = false;

  uint32_t token(uint32_t offset) const;
  const char *node_name(uint32_t offset, uint32_t *next) const;
  const char *property_name(uint32_t name_offset) const;
  uint32_t skip_property(uint32_t offset, TreeProperty *property, const char **name) const;
};

// Byte-wise helpers: the test kernel has no C library.
bool text_equal(const char *a, const char *b);
bool bytes_equal(const void *a, const void *b, uint32_t length);
