// The walk of the memory-start check over a device tree whose header has
// passed its check, written once over any tree reader that offers
//   int32_t root() const;
//   int32_t next_node(int32_t node) const;  // after a negative node: the first
//   const uint8_t *property(int32_t node, const char *name, int32_t *length) const;
// with libfdt's meaning (negative offsets and lengths included). The boot
// program walks with DeviceTreeReader; the tests walk the same way over the
// host's libfdt, to compare the two readers.
#pragma once

#include <stdint.h>

#include "entry/device_tree_reader.h"

namespace memory_bank_walk {

// The lowest bank base while no bank has been seen.
constexpr uint32_t NO_BANK = 0xffffffff;
constexpr uint32_t TWO_MIB_MASK = 0x1fffff;
// The highest base that can still be rounded up to 2 MiB within 32 bits.
constexpr uint32_t HIGHEST_ROUNDABLE_BASE = 0xffe00000;
constexpr int32_t CELL_BYTES = 4;
// "memory" with its NUL: the only bytes of "device_type" compared.
constexpr char MEMORY_DEVICE_TYPE[] = "memory";
constexpr int32_t MEMORY_DEVICE_TYPE_BYTES = sizeof MEMORY_DEVICE_TYPE;

struct CellCounts {
  uint32_t address;
  uint32_t size;
};

// A property counts only as far as its length field says it reaches: a
// value shorter than what is read from it, or with a negative length, is
// no value. Lengths are signed, so 0xfffffff4 is short, not 4 GiB long.
inline bool holds(int32_t length, int32_t bytes) { return length >= bytes; }

template <typename Tree>
uint32_t root_cell_count(const Tree &tree, const char *property_name) {
  const int32_t root = tree.root();
  if (root < 0) {
    return 1;
  }
  int32_t length;
  const uint8_t *value = tree.property(root, property_name, &length);
  if (value == nullptr || !holds(length, CELL_BYTES)) {
    return 1;
  }
  return read_be32(value);
}

// A "device_type" of "memory", NUL included; nothing past the value is read.
template <typename Tree>
bool is_memory_node(const Tree &tree, int32_t node) {
  int32_t length;
  const uint8_t *type = tree.property(node, "device_type", &length);
  if (type == nullptr || !holds(length, MEMORY_DEVICE_TYPE_BYTES)) {
    return false;
  }
  for (int32_t i = 0; i < MEMORY_DEVICE_TYPE_BYTES; ++i) {
    if (type[i] != static_cast<uint8_t>(MEMORY_DEVICE_TYPE[i])) {
      return false;
    }
  }
  return true;
}

// A node's bank list: the usable-memory property when there is one, else
// "reg"; never the two combined. Null when the node has neither.
template <typename Tree>
const uint8_t *bank_list(const Tree &tree, int32_t node, int32_t *length) {
  const uint8_t *list = tree.property(node, "velto,usable-memory", length);
  if (list == nullptr) {
    list = tree.property(node, "reg", length);
  }
  return list;
}

// Walks the whole banks of one list of `length` bytes (at least one whole
// bank). True as soon as a bank contains start; otherwise every bank that
// counts lowers lowest. Bytes after the last whole bank are ignored.
inline bool bank_list_contains(const uint8_t *list, int32_t length, CellCounts cells,
                               uint32_t start, uint32_t *lowest) {
  const uint32_t bank_bytes = (cells.address + cells.size) * CELL_BYTES;
  const uint8_t *end = list + (static_cast<uint32_t>(length) & ~uint32_t{CELL_BYTES - 1});
  for (const uint8_t *bank = list; static_cast<uint32_t>(end - bank) >= bank_bytes;
       bank += bank_bytes) {
    const uint8_t *size_cells = bank + cells.address * CELL_BYTES;
    uint64_t size = read_be32(size_cells);
    if (cells.size == 2) {
      size = (size << 32) | read_be32(size_cells + CELL_BYTES);
    }
    if (size == 0) {
      continue;
    }
    // Only the low 4 GiB can hold the kernel: a bank above it is no bank.
    if (cells.address == 2 && read_be32(bank) != 0) {
      continue;
    }
    const uint32_t base = read_be32(size_cells - CELL_BYTES);
    // The guess's distance from the base against the size: no end is
    // computed, so none can wrap, and a bank that reaches 4 GiB or runs past
    // the end of 64-bit addresses holds every address from its base up.
    if (base <= start && uint64_t{start - base} < size) {
      return true;
    }
    if (base < *lowest) {
      *lowest = base;
    }
  }
  return false;
}

// The check's answer for a tree whose header is sound.
template <typename Tree>
uint32_t memory_start_from_banks(uint32_t calculated_start, const Tree &tree) {
  const CellCounts cells = {root_cell_count(tree, "#address-cells"),
                            root_cell_count(tree, "#size-cells")};
  // A bank needs one or two cells of each kind: with none the walk could
  // not find a base or a size, and wider values do not fit the arithmetic.
  if (cells.address == 0 || cells.address > 2 || cells.size == 0 || cells.size > 2) {
    return calculated_start;
  }
  const int32_t bank_bytes = static_cast<int32_t>(cells.address + cells.size) * CELL_BYTES;

  uint32_t lowest = NO_BANK;
  for (int32_t node = tree.next_node(-1); node >= 0; node = tree.next_node(node)) {
    if (!is_memory_node(tree, node)) {
      continue;
    }
    int32_t length;
    const uint8_t *list = bank_list(tree, node, &length);
    if (list != nullptr && holds(length, bank_bytes) &&
        bank_list_contains(list, length, cells, calculated_start, &lowest)) {
      return calculated_start;
    }
  }
  // A base of 0xffffffff cannot be told apart from no bank at all; a base
  // above the highest 2 MiB boundary cannot be rounded up, and the guess is
  // kept as for any other tree that cannot be used.
  if (lowest == NO_BANK || lowest > HIGHEST_ROUNDABLE_BASE) {
    return calculated_start;
  }
  return ((lowest - 1) | TWO_MIB_MASK) + 1;
}

}  // namespace memory_bank_walk
