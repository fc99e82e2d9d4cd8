/*
 * Runs the boot program's bank walk over libfdt's lookups, keeping the calculated start when the
 * header is refused.
 */
#include "tests/memory_start/libfdt_memory_start.h"

#include "entry/memory_bank_walk.h"
#include "tests/memory_start/libfdt_tree.h"

uint32_t libfdt_validate_memory_start(uint32_t calculated_start, const void *tree) {
  if (!libfdt_tree_opens(tree)) {
    return calculated_start;
  }
  return memory_bank_walk::memory_start_from_banks(calculated_start, LibfdtTree{tree});
}
