/*
 * Merges what two ways know: registers join one by one, while the masks and the HYP fact keep only
 * what both sides hold.
 */
#include "tools/check_armv4/road_state.h"

Value computed_from(const Value &a) { return {Known::COMPUTED, false, 0, a.origin}; }

Value join(const Value &a, const Value &b) {
  if (a == b) return a;
  if (!a.is_address() && !b.is_address()) return {};
  // Addresses from origins 0x8000 and 0x9000 join to COMPUTED with MIXED_ORIGIN; plain numbers 4
  // and 5 join to NOTHING.
  if (a.is_address() && b.is_address() && a.origin != b.origin)
    return {Known::COMPUTED, false, 0, MIXED_ORIGIN};
  return computed_from(a.is_address() ? a : b);
}

PathState join(const PathState &a, const PathState &b) {
  PathState j;
  j.psr_registers = a.psr_registers & b.psr_registers;
  j.mode_registers = a.mode_registers & b.mode_registers;
  j.zero_means_hyp = a.zero_means_hyp && b.zero_means_hyp;
  for (unsigned r = 0; r < 16; ++r) j.registers[r] = join(a.registers[r], b.registers[r]);
  return j;
}
