// The two configuration tables that the UEFI road always installs for the
// kernel: the CPU state, its four words as recorded at the entry and after
// ExitBootServices, with the firmware state they describe named; and the
// memory-reservation table, its size, count and 64-bit link. A table that
// is missing shows as "none". Nothing is added on any other road.
#include "tests/kernel/checks/kernel_check.h"
#include "tests/kernel/little_endian.h"
#include "tests/kernel/processor_registers.h"
#include "tests/kernel/uefi_tables.h"

namespace {

constexpr UefiGuid CPU_STATE_TABLE = {
    0xef79e4aa, 0x3c3d, 0x4989, {0xb9, 0x02, 0x07, 0xa9, 0x43, 0xe5, 0x50, 0xd2}};
constexpr UefiGuid MEM_RESERVE_TABLE = {
    0x888eb0c6, 0x8ede, 0x4ff5, {0xa8, 0xf0, 0x9a, 0xee, 0x5c, 0xb9, 0x77, 0xc2}};
constexpr uint32_t CONTROL_M = 1;  // MMU enable, in SCTLR and HSCTLR alike

const char *state_name(uint32_t psr, uint32_t control) {
  bool mmu = (control & CONTROL_M) != 0;
  if (psr_mode_is(psr, PSR_MODE_HYP)) return mmu ? "hyp-mmu-on" : "hyp-mmu-off";
  return mmu ? "svc-mmu-on" : "svc-mmu-off";
}

void add_table_words(ReportLine &report, const char *key, const uint8_t *table, unsigned count) {
  if (table == nullptr) {
    report.add_text(key, "none");
    return;
  }
  uint32_t words[4];
  for (unsigned i = 0; i < count; ++i) words[i] = read_le32(table + 4 * i);
  report.add_hex_list(key, words, count);
}

}  // namespace

void check_uefi_config_tables(ReportLine &report, const EntryState &state) {
  DeviceTree tree(state.r2);
  if (uefi_system_table(tree) == nullptr) return;

  const uint8_t *cpu_state = uefi_config_table(tree, CPU_STATE_TABLE);
  add_table_words(report, "cpu_state", cpu_state, 4);
  if (cpu_state != nullptr) {
    // The state the firmware handed over in, as the boot program saw it at
    // its entry and again once boot services were gone: the four cases of
    // the re-entry. "changed" when the two records disagree.
    const char *at_entry = state_name(read_le32(cpu_state), read_le32(cpu_state + 4));
    const char *after_exit = state_name(read_le32(cpu_state + 8), read_le32(cpu_state + 12));
    report.add_text("firmware_state", text_equal(at_entry, after_exit) ? after_exit : "changed");
  }
  add_table_words(report, "mem_reserve", uefi_config_table(tree, MEM_RESERVE_TABLE), 4);
}
