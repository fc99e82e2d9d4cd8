// What an ARM-state instruction word means to the ARMv4 check: whether the
// encoding is newer than ARMv4, and where control can go after it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The name of the newer instruction class when `word` is not an ARMv4
// encoding (bx, clz, ldrd/strd, the unconditional space with blx, pld and
// the barrier instructions, exclusives, hints, movw/movt, eret, hvc, ...),
// none when it is one.
std::optional<std::string> newer_than_armv4(uint32_t word);

struct ControlFlow {
  bool conditional = false;
  std::optional<uint32_t> branch_target;  // B or BL
  bool link = false;                      // BL: execution comes back after it
  bool writes_pc = false;                 // any other write of the PC (a return, a jump)
  bool jump_table = false;                // add pc, pc, Rm, lsl #2: a table of B follows
};
ControlFlow control_flow(uint32_t word, uint32_t address);

// The condition field's values the mode guard uses.
constexpr uint32_t COND_EQ = 0x0, COND_NE = 0x1, COND_AL = 0xe;
inline uint32_t condition_of(uint32_t word) { return word >> 28; }

// Registers and flags, as far as the mode guard follows them.
uint32_t registers_written(uint32_t word);  // a mask, bit n for rn
bool sets_flags(uint32_t word);
