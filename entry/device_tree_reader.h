// A small read-only reader of flattened device trees for the memory-start
// check of the legacy road. It runs before the image's addresses are fixed
// up, so it keeps no state but the view it is given and reaches nothing
// through the global offset table; it is ARMv4 code like the rest of the
// legacy road.
//
// Offsets of nodes are offsets into the structure block, negative for none.
// The header check places the structure and strings blocks inside the
// tree's total size, and every later read stays inside those blocks, so a
// damaged tree is read no further than the bytes it was handed over with.
#pragma once

#include <stdint.h>

// A big-endian word at any address: read byte by byte, since the boot
// loader may place the tree anywhere and an ARMv4 core rotates unaligned
// word loads.
uint32_t read_be32(const uint8_t *at);

class DeviceTreeReader {
 public:
  // The header check: true, with the reader set up, when `blob` begins with
  // the device-tree magic and a header of version 16, 17 or a later one that
  // stays compatible with 17, whose total size, memory-reservation map,
  // structure block and strings block fit together. A tree of version 16
  // has no structure-block size: its structure block reaches to the total
  // size. Reads the header (36 bytes for version 16, else 40) and nothing
  // else.
  bool open(const void *blob);

  // The root node "/": offset 0 when a node begins there, else negative.
  int32_t root() const;

  // The node after `node` in document order, whatever its depth; after a
  // negative node, the first one. Negative when there is none, when `node`
  // is not a node, or when the structure breaks off before the next one.
  int32_t next_node(int32_t node) const;

  // The property `name` of `node`: its value, and in *length its length
  // field as a signed number, so that a length of 0xfffffff4 is -12. Null,
  // with a negative *length, when the node has no such property or the
  // structure breaks off among its properties.
  const uint8_t *property(int32_t node, const char *name, int32_t *length) const;

 private:
  struct Step {
    uint32_t tag;  // TAG_END: the walk stops here
    int32_t next;  // where the next tag begins
  };
  Step next_tag(int32_t offset) const;
  bool name_is(uint32_t name_offset, const char *name) const;

  const uint8_t *structure_ = nullptr;
  uint32_t structure_size_ = 0;
  const uint8_t *strings_ = nullptr;
  uint32_t strings_size_ = 0;
};
