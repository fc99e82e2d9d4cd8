// Device trees damaged the ways a boot loader's tree can be broken: lengths
// that are negative or short on each property the memory-start check reads,
// names outside the strings block, lengths past the structure block, and
// headers whose sizes and offsets do not fit; and sound trees of shapes a
// loader may hand over too: no-op tags among the properties, the older
// layout of version 16. The host tests, the fuzzer's seeds and the QEMU
// boots use the same table.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/memory_start/device_tree_builder.h"

// Every tree below holds two memory nodes, neither of which contains the
// guess: an intact one first, with its bank at FIRST_NODE_BANK, and then the
// one that is damaged, with its bank lower, at DAMAGED_NODE_BANK. Which of
// the three starts comes out shows how much of the tree was used.
constexpr uint32_t DAMAGED_TREE_GUESS = 0x40000000;
constexpr uint32_t FIRST_NODE_BANK = 0x40600000;
constexpr uint32_t DAMAGED_NODE_BANK = 0x40200000;

struct DamagedTree {
  std::string name;  // letters, digits and underscores
  Bytes blob;
  // DAMAGED_NODE_BANK when the damaged node still counts, FIRST_NODE_BANK
  // when it is lost, DAMAGED_TREE_GUESS when the header makes the tree
  // unusable.
  uint32_t expected_start;
};

std::vector<DamagedTree> damaged_trees();

// For test names in failure messages.
void PrintTo(const DamagedTree &tree, std::ostream *os);
