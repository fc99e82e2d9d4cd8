// What an ARM-state instruction word means to the ARMv4 check: whether the
// encoding is newer than ARMv4, and where control can go after it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The name of the newer instruction class when `word` is not an ARMv4
// encoding (bx, clz, ldrd/strd, the unconditional space with blx, pld and
// the barrier instructions, exclusives, hints, movw/movt, eret, hvc, ...),
// none when it is one. VFP and Advanced SIMD (coprocessors 10 and 11)
// count as newer.
std::optional<std::string> newer_than_armv4(uint32_t word);

struct ControlFlow {
  bool conditional = false;
  std::optional<uint32_t> branch_target;  // B or BL
  bool link = false;                      // BL, BLX Rm: execution comes back after it
  bool writes_pc = false;                 // any other write of the PC (a return, a jump)
  bool jump_table = false;                // add pc, pc, Rm, lsl #2: a table of B follows
};
ControlFlow control_flow(uint32_t word, uint32_t address);

// A data-processing instruction's fields (none for anything else).
struct DataProcessing {
  unsigned opcode = 0, rn = 0, rd = 0;
  std::optional<uint32_t> immediate;  // operand 2, when it is an immediate
  unsigned rm = 0, shift_type = 0, shift_amount = 0;
  bool register_shift = false;
  bool operand_is_zero() const;           // #0, or Rm, lsr #32
  bool operand_is_plain_register() const;  // Rm, unshifted
};
constexpr unsigned DP_AND = 0, DP_EOR = 1, DP_SUB = 2, DP_ADD = 4, DP_ORR = 12, DP_MOV = 13,
                   DP_BIC = 14;
std::optional<DataProcessing> data_processing(uint32_t word);

// A word or byte load or store (ldr, str, ldrb, strb; none for anything else).
struct SingleTransfer {
  bool load = false, word = false, writeback = false;
  unsigned rn = 0, rd = 0;
  std::optional<int32_t> offset;  // an immediate offset, none for a register offset
};
std::optional<SingleTransfer> single_transfer(uint32_t word);

// The condition field's values the mode guard uses.
constexpr uint32_t COND_EQ = 0x0, COND_NE = 0x1, COND_AL = 0xe;
inline uint32_t condition_of(uint32_t word) { return word >> 28; }

// Registers and flags, as far as the mode guard follows them.
uint32_t registers_written(uint32_t word);  // a mask, bit n for rn
bool sets_flags(uint32_t word);
