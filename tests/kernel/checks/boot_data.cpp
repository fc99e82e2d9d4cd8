// The first word of the boot data that r2 points at, read big-endian: a
// device tree shows its magic 0xd00dfeed, an ATAG list its first header word
// byte-swapped. Nothing is read when r2 is 0.
#include "tests/kernel/checks/kernel_check.h"

void check_boot_data(ReportLine &report, const EntryState &state) {
  if (state.r2 == 0) return;
  const auto *bytes = reinterpret_cast<const volatile uint8_t *>(state.r2);
  uint32_t word = uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 |
                  bytes[3];
  report.add_hex("boot_data_word", word);
}
