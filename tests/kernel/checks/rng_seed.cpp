// The random seed table of a UEFI boot: its size and its first 32 bytes as
// words, for the host to see that the firmware's generator filled them.
// Nothing is added when the boot has no such table.
#include "tests/kernel/checks/kernel_check.h"
#include "tests/kernel/little_endian.h"
#include "tests/kernel/uefi_tables.h"

namespace {

constexpr UefiGuid RANDOM_SEED_TABLE = {
    0x1ce1e5bc, 0x7ceb, 0x42f2, {0x81, 0xe5, 0x8a, 0xad, 0xf1, 0x80, 0xf5, 0x7b}};
constexpr uint32_t SHOWN_WORDS = 8;

}  // namespace

void check_rng_seed(ReportLine &report, const EntryState &state) {
  const uint8_t *table = uefi_config_table(DeviceTree(state.r2), RANDOM_SEED_TABLE);
  if (table == nullptr) return;
  const uint32_t size = read_le32(table);
  report.add_hex("rng_seed_size", size);
  uint32_t words[SHOWN_WORDS];
  uint32_t count = 0;
  for (; count < SHOWN_WORDS && (count + 1) * 4 <= size; ++count)
    words[count] = read_le32(table + 4 + count * 4);
  report.add_hex_list("rng_seed", words, count);
}
