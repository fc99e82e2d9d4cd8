#include "entry/validate_memory_start.h"

// libfdt's environment brings the string routines (lib/ on the target, the C
// library on the host); memcmp comes from there.
#include <libfdt.h>

namespace {

// The lowest bank base while no bank has been seen.
constexpr uint32_t NO_BANK = 0xffffffff;
constexpr uint32_t TWO_MIB_MASK = 0x1fffff;
// The highest base that can still be rounded up to 2 MiB within 32 bits.
constexpr uint32_t HIGHEST_ROUNDABLE_BASE = 0xffe00000;
constexpr uint32_t CELL_BYTES = 4;

struct CellCounts {
  uint32_t address;
  uint32_t size;
};

// The tree may lie at any address the boot loader chose, so cells are read
// byte by byte (an ARMv4 core rotates unaligned word loads).
uint32_t read_cell(const uint8_t *cell) { return fdt32_ld(reinterpret_cast<const fdt32_t *>(cell)); }

// Equal to "memory" as a NUL-terminated string, i.e. its 7 bytes with the
// terminator. A damaged tree can place the value right at the blob's end,
// so nothing past that end is read: too few bytes left means no match.
bool is_memory_node(const void *tree, int node) {
  static constexpr char MEMORY_DEVICE_TYPE[] = "memory";
  const auto *type = static_cast<const uint8_t *>(fdt_getprop(tree, node, "device_type", nullptr));
  if (type == nullptr) {
    return false;
  }
  const uint8_t *tree_end = static_cast<const uint8_t *>(tree) + fdt_totalsize(tree);
  return static_cast<uint32_t>(tree_end - type) >= sizeof MEMORY_DEVICE_TYPE &&
         memcmp(type, MEMORY_DEVICE_TYPE, sizeof MEMORY_DEVICE_TYPE) == 0;
}

// A node's bank list: the usable-memory property when there is one, else
// "reg"; never the two combined. Null when the node has neither.
const uint8_t *bank_list(const void *tree, int node, int *length) {
  const void *list = fdt_getprop(tree, node, "velto,usable-memory", length);
  if (list == nullptr) {
    list = fdt_getprop(tree, node, "reg", length);
  }
  return static_cast<const uint8_t *>(list);
}

// Walks the whole banks of one list. True as soon as a bank contains start;
// otherwise every bank that counts lowers lowest. Bytes after the last whole
// bank are ignored.
bool bank_list_contains(const uint8_t *list, int length, CellCounts cells, uint32_t start,
                        uint32_t *lowest) {
  const uint32_t bank_bytes = (cells.address + cells.size) * CELL_BYTES;
  const uint8_t *end = list + (static_cast<uint32_t>(length) & ~(CELL_BYTES - 1));
  for (const uint8_t *bank = list; static_cast<uint32_t>(end - bank) >= bank_bytes;
       bank += bank_bytes) {
    const uint8_t *size_cells = bank + cells.address * CELL_BYTES;
    uint64_t size = read_cell(size_cells);
    if (cells.size == 2) {
      size = (size << 32) | read_cell(size_cells + CELL_BYTES);
    }
    if (size == 0) {
      continue;
    }
    // Only the low 4 GiB can hold the kernel: a bank above it is no bank.
    if (cells.address == 2 && read_cell(bank) != 0) {
      continue;
    }
    const uint32_t base = read_cell(size_cells - CELL_BYTES);
    // The end is taken in 64 bits, so a bank reaching 4 GiB holds every
    // address from its base up.
    if (base <= start && start < uint64_t{base} + size) {
      return true;
    }
    if (base < *lowest) {
      *lowest = base;
    }
  }
  return false;
}

} // namespace

uint32_t read_root_cell_count(const void *tree, const char *property_name) {
  const int root = fdt_path_offset(tree, "/");
  if (root < 0) {
    return 1;
  }
  int length;
  const void *value = fdt_getprop(tree, root, property_name, &length);
  if (value == nullptr || length <= 3) {
    return 1;
  }
  return read_cell(static_cast<const uint8_t *>(value));
}

uint32_t validate_memory_start(uint32_t calculated_start, const void *tree) {
  if (tree == nullptr || fdt_magic(tree) != FDT_MAGIC) {
    return calculated_start;
  }
  // A header whose offsets and sizes do not fit its total size would send
  // the walk through memory that is not part of the tree.
  if (fdt_check_header(tree) != 0) {
    return calculated_start;
  }
  const CellCounts cells = {read_root_cell_count(tree, "#address-cells"),
                            read_root_cell_count(tree, "#size-cells")};
  // A bank needs one or two cells of each kind: with none the walk could
  // not find a base or a size, and wider values do not fit the arithmetic.
  if (cells.address == 0 || cells.address > 2 || cells.size == 0 || cells.size > 2) {
    return calculated_start;
  }

  uint32_t lowest = NO_BANK;
  for (int node = fdt_next_node(tree, -1, nullptr); node >= 0;
       node = fdt_next_node(tree, node, nullptr)) {
    if (!is_memory_node(tree, node)) {
      continue;
    }
    int length;
    const uint8_t *list = bank_list(tree, node, &length);
    if (list != nullptr && bank_list_contains(list, length, cells, calculated_start, &lowest)) {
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
