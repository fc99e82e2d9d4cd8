// Device trees damaged the ways a boot loader's tree can be broken: lengths
// that are negative or short on each property the memory-start check reads,
// names outside the strings block, lengths past the structure block, and
// headers whose sizes and offsets do not fit. The host tests, the fuzzer's
// seeds and the QEMU boots use the same table.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/memory_start/device_tree_builder.h"

// Every tree below describes a bank above this guess at DAMAGED_TREE_BANK
// (in an intact node that comes first) and, in the node that is damaged, a
// bank that contains the guess.
constexpr uint32_t DAMAGED_TREE_GUESS = 0x40000000;
constexpr uint32_t DAMAGED_TREE_BANK = 0x40600000;

struct DamagedTree {
  std::string name;  // letters, digits and underscores
  Bytes blob;
  // DAMAGED_TREE_GUESS when the damaged node still holds the guess or the
  // header makes the tree unusable; DAMAGED_TREE_BANK when the damaged node
  // is lost and the intact one still counts.
  uint32_t expected_start;
};

std::vector<DamagedTree> damaged_trees();

// For test names in failure messages.
void PrintTo(const DamagedTree &tree, std::ostream *os);
