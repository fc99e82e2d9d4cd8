// The host's libfdt as the tree reader of the memory-start tests: the three
// lookups the check needs, as libfdt answers them, with the bounds the boot
// program's reader keeps where libfdt reads further, and an end where
// libfdt would step on the spot for ever.
#pragma once

#include <cstdint>

// libfdt's header check, with the boot program's oldest version: libfdt
// also reads the layouts before version 16, which the program refuses.
bool libfdt_tree_opens(const void *blob);

// For a blob that libfdt_tree_opens. Offsets and lengths as libfdt gives
// them, negative for none.
struct LibfdtTree {
  const void *blob;

  int32_t root() const;
  // After a negative node: the first one.
  int32_t next_node(int32_t node) const;
  const uint8_t *property(int32_t node, const char *name, int32_t *length) const;
};
