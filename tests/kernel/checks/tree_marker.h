// The marks that a boot test puts into a device tree of its own, so that the
// test kernel can tell that tree from the firmware's: a root property naming
// the tree, and optionally a run of bytes that follow a fixed formula, which
// shows whether the tree arrived whole after being loaded in pieces.
#pragma once

#include <stdint.h>

#define TREE_MARKER_PROPERTY "velto-test,marker"
#define TREE_PATTERN_PROPERTY "velto-test,pattern"

constexpr uint8_t tree_pattern_byte(uint32_t index) {
  return static_cast<uint8_t>(index * 13 + 5 + (index >> 8));
}
