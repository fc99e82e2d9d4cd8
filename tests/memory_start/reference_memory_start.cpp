#include "tests/memory_start/reference_memory_start.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "tests/memory_start/libfdt_tree.h"

namespace {

struct Bank {
  uint64_t base;  // all its address cells, so a bank above 4 GiB shows
  uint64_t size;
};

// `count` big-endian cells as one number, the first the highest.
uint64_t cells_value(const uint8_t *at, uint32_t count) {
  uint64_t value = 0;
  for (uint32_t byte = 0; byte < 4 * count; ++byte) value = value << 8 | at[byte];
  return value;
}

uint32_t root_count(const LibfdtTree &tree, const char *name) {
  int32_t length = -1;
  const int32_t root = tree.root();
  const uint8_t *value = root < 0 ? nullptr : tree.property(root, name, &length);
  return value != nullptr && length >= 4 ? uint32_t(cells_value(value, 1)) : 1;
}

// Every whole bank of every memory node: "velto,usable-memory" when the
// node has it, else "reg".
std::vector<Bank> memory_banks(const LibfdtTree &tree, uint32_t address_cells,
                               uint32_t size_cells) {
  const int32_t bank_bytes = int32_t(4 * (address_cells + size_cells));
  std::vector<Bank> banks;
  for (int32_t node = tree.next_node(-1); node >= 0; node = tree.next_node(node)) {
    int32_t length;
    const uint8_t *type = tree.property(node, "device_type", &length);
    if (type == nullptr || length < 7 || std::memcmp(type, "memory", 7) != 0) continue;
    const uint8_t *list = tree.property(node, "velto,usable-memory", &length);
    if (list == nullptr) list = tree.property(node, "reg", &length);
    for (int32_t at = 0; list != nullptr && length - at >= bank_bytes; at += bank_bytes)
      banks.push_back({cells_value(list + at, address_cells),
                       cells_value(list + at + 4 * address_cells, size_cells)});
  }
  return banks;
}

}  // namespace

uint32_t reference_memory_start(uint32_t guess, const void *tree) {
  if (!libfdt_tree_opens(tree)) return guess;
  const LibfdtTree libfdt{tree};
  const uint32_t address_cells = root_count(libfdt, "#address-cells");
  const uint32_t size_cells = root_count(libfdt, "#size-cells");
  if (address_cells < 1 || address_cells > 2 || size_cells < 1 || size_cells > 2) return guess;

  // Any bank holding the guess keeps it, whatever comes before or after.
  uint64_t lowest = UINT64_MAX;
  for (const Bank &bank : memory_banks(libfdt, address_cells, size_cells)) {
    if (bank.size == 0 || bank.base > UINT32_MAX) continue;
    const uint64_t end = bank.size > UINT64_MAX - bank.base ? UINT64_MAX : bank.base + bank.size;
    if (bank.base <= guess && guess < end) return guess;
    lowest = std::min(lowest, bank.base);
  }
  // No bank, or a lowest base that cannot be rounded up to 2 MiB in 32 bits.
  constexpr uint64_t TWO_MIB = 0x200000;
  if (lowest > UINT32_MAX - TWO_MIB + 1) return guess;
  return uint32_t((lowest + TWO_MIB - 1) / TWO_MIB * TWO_MIB);
}
