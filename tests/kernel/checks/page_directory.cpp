// The 16 KiB translation table that the boot program's caches_enable leaves
// 16 KiB below the kernel execution address (or whatever lies there when no
// table was built), as runs for the host to expand and compare entry by
// entry: first index, count and value of the first entry. Within a run each
// section descriptor (bits 1:0 = 0b10) is the one before plus 1 MiB, and any
// other value repeats.
#include "tests/kernel/checks/kernel_check.h"

namespace {

constexpr uint32_t ENTRIES = 4096;
constexpr unsigned MAX_RUNS = 32;

uint32_t next_in_run(uint32_t entry) {
  return (entry & 3) == 2 ? entry + (1u << 20) : entry;
}

}  // namespace

void check_page_directory(ReportLine &report, const EntryState &state) {
  if (state.entry < 0x8000) {  // no room for a table below the kernel
    report.add_text("pd", "none");
    return;
  }
  uint32_t address = (state.entry - 0x4000) & ~0x3fffu;
  const volatile uint32_t *table = reinterpret_cast<const volatile uint32_t *>(address);
  report.add_hex("pd", address);

  uint32_t runs[MAX_RUNS * 3];
  unsigned count = 0;
  uint32_t expected = 0;
  for (uint32_t i = 0; i < ENTRIES; ++i) {
    uint32_t entry = table[i];
    if (i > 0 && entry == expected) {
      ++runs[count * 3 - 2];
    } else {
      if (count == MAX_RUNS) {
        report.add_text("pd_runs", "many");
        return;
      }
      runs[count * 3] = i;
      runs[count * 3 + 1] = 1;
      runs[count * 3 + 2] = entry;
      ++count;
    }
    expected = next_in_run(entry);
  }
  report.add_hex_list("pd_runs", runs, count * 3);
}
