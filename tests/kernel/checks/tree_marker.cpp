// Which of the tests' own device trees the kernel received (tree_marker),
// whether its pattern bytes are intact (tree_pattern), and whether the boot
// program added a completed /chosen to it (tree_uefi_chosen). Trees without
// the marker add nothing.
#include "tests/kernel/checks/kernel_check.h"
#include "tests/kernel/checks/tree_marker.h"
#include "tests/kernel/device_tree.h"
#include "tests/kernel/uefi_tables.h"

namespace {

constexpr uint32_t PLACEHOLDER = 0xffffffff;

bool pattern_intact(const TreeProperty &pattern) {
  for (uint32_t i = 0; i < pattern.length; ++i)
    if (pattern.value[i] != tree_pattern_byte(i)) return false;
  return true;
}

// The system table and the final memory map, the placeholders overwritten.
bool uefi_chosen_complete(const DeviceTree &tree) {
  const TreeProperty map_size = tree.property("/chosen", "velto,uefi-mmap-size");
  return uefi_system_table_signed(uefi_system_table(tree)) && map_size.length == 4 &&
         map_size.number() != PLACEHOLDER;
}

}  // namespace

void check_tree_marker(ReportLine &report, const EntryState &state) {
  DeviceTree tree(state.r2);
  if (!tree.valid()) return;
  const char *marker = tree.property("/", TREE_MARKER_PROPERTY).text();
  if (marker == nullptr) return;
  report.add_text("tree_marker", marker);
  const TreeProperty pattern = tree.property("/", TREE_PATTERN_PROPERTY);
  if (pattern.found()) {
    report.add_hex("tree_pattern_size", pattern.length);
    report.add_text("tree_pattern", pattern_intact(pattern) ? "ok" : "bad");
  }
  report.add_text("tree_uefi_chosen", uefi_chosen_complete(tree) ? "yes" : "no");
}
