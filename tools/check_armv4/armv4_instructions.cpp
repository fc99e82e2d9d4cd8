/*
 * Decodes single 32-bit Arm words by their bit fields, keeping no state between calls. One
 * function names the reason why a word needs an architecture after ARMv4; the others tell what a
 * word does to registers, flags and control flow. They sort words by bits 27:25 after setting
 * condition 0xf apart, because such words give the same fields other meanings. The control flow
 * decoder relies on the register mask to notice ordinary writes to pc.
 */
#include "tools/check_armv4/armv4_instructions.h"

namespace {

// Bits high down to low, both included, moved to bit 0. The width must stay below 32, or the
// mask's shift is undefined.
uint32_t field(uint32_t w, unsigned high, unsigned low) {
  return (w >> low) & ((1u << (high - low + 1)) - 1);
}

// Only the opcode is tested. With the S bit clear the same opcodes encode other instructions (mrs,
// msr, bx, movw), so callers check bit 20 as well.
bool is_compare(uint32_t w) {  // TST, TEQ, CMP, CMN: data processing that writes no Rd
  unsigned opcode = field(w, 24, 21);
  return opcode >= 8 && opcode <= 11;
}

// Data processing, multiplies and the extra loads and stores (bits 27:25 = 000).
std::optional<std::string> group_zero(uint32_t w) {
  // Bits 7 and 4 both set cannot be a data-processing word: a shift by register has bit 7 clear, a
  // shift by constant bit 4.
  if ((w & 0x90) == 0x90) {
    if ((w & 0x60) == 0) {
      if (field(w, 27, 24) == 0) {
        unsigned op = field(w, 23, 21);
        if (op == 2 || op == 3) return "umaal or mls (ARMv6)";
        return std::nullopt;
      }
      if (field(w, 27, 23) == 2 && field(w, 21, 20) == 0 && field(w, 11, 8) == 0)
        return std::nullopt;  // swp, swpb
      return "exclusive load or store (ARMv6)";
    }
    bool load = w & (1u << 20);
    // Values 2 and 3 in bits 6:5 are ldrsb and ldrsh when the load bit is set, which ARMv4 has;
    // with it clear they are the doubleword forms.
    if (!load && field(w, 6, 5) >= 2) return "ldrd or strd (ARMv5TE)";
    if (!(w & (1u << 24)) && (w & (1u << 21))) return "unprivileged halfword access (ARMv6T2)";
    return std::nullopt;
  }
  if (is_compare(w) && !(w & (1u << 20))) {
    if ((w & 0x0fbf0fff) == 0x010f0000) return std::nullopt;  // mrs
    if ((w & 0x0fb0fff0) == 0x0120f000) return std::nullopt;  // msr, register
    if ((w & 0x0ffffff0) == 0x012fff10) return "bx (ARMv4T)";
    if ((w & 0x0ffffff0) == 0x012fff30) return "blx (ARMv5)";
    if ((w & 0x0fff0ff0) == 0x016f0f10) return "clz (ARMv5)";
    if ((w & 0x0fffffff) == 0x0160006e) return "eret (virtualization extensions)";
    if ((w & 0x0ff000f0) == 0x01400070) return "hvc (virtualization extensions)";
    if ((w & 0x0ff000f0) == 0x01600070) return "smc (security extensions)";
    if ((w & 0x0ff000f0) == 0x01200070) return "bkpt (ARMv5)";
    if ((w & 0x0fb00eff) == 0x01000200 || (w & 0x0fb0fef0) == 0x0120f200)
      return "banked register access (virtualization extensions)";
    // Whatever the tests above did not recognize in this space is refused, so an unknown encoding
    // does not pass as ARMv4.
    return "status, saturating or halfword-multiply instruction (ARMv5TE or later)";
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> newer_than_armv4(uint32_t w) {
  if (condition_of(w) == 0xf)
    return "unconditional instruction (ARMv5 or later: blx, pld, dsb, dmb, isb, cps, ...)";
  unsigned group = field(w, 27, 25);
  // Group 7 with bit 24 set is svc, whose low bits are a free number and must not be read as a
  // coprocessor.
  bool coprocessor = group == 6 || (group == 7 && !(w & (1u << 24)));
  if (coprocessor && (field(w, 11, 8) == 10 || field(w, 11, 8) == 11))
    return "VFP or Advanced SIMD (coprocessor 10 or 11)";
  switch (group) {
    case 0:
      return group_zero(w);
    case 1:
      if (is_compare(w) && !(w & (1u << 20))) {
        // Bit 21 parts movw and movt from msr with an immediate; an msr that selects no field is a
        // hint.
        if (!(w & (1u << 21))) return "movw or movt (ARMv6T2)";
        if (field(w, 19, 16) == 0) return "hint: nop, yield, wfe, wfi, sev (ARMv6K)";
      }
      return std::nullopt;
    case 3:
      if (w & 0x10) return "media instruction (ARMv6)";
      return std::nullopt;
    case 6:
      if (field(w, 27, 21) == 0x62) return "mcrr or mrrc (ARMv5TE)";
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

ControlFlow control_flow(uint32_t w, uint32_t address) {
  ControlFlow flow;
  flow.conditional = condition_of(w) != COND_AL;
  if (condition_of(w) == 0xf) return flow;
  unsigned group = field(w, 27, 25);
  if (group == 5) {
    // Shifting left by 8 and back by 6 sign-extends the 24-bit word offset and multiplies it by 4.
    // pc reads as address + 8, so 0xebfffffe gives -8 and branches to itself.
    int32_t offset = int32_t(w << 8) >> 6;
    flow.branch_target = address + 8 + uint32_t(offset);
    flow.link = w & (1u << 24);
    return flow;
  }
  // This is add pc, pc, rX, lsl #2: a jump into a table of one-word entries, indexed by rX.
  if ((w & 0x0ffffff0) == 0x008ff100) {
    flow.jump_table = true;
    flow.writes_pc = true;
    return flow;
  }
  bool blx_register = (w & 0x0ffffff0) == 0x012fff30;
  flow.link = blx_register;
  // bx, blx and eret sit among the compare opcodes, for which registers_written gives 0, so they
  // are matched here by encoding.
  flow.writes_pc = (registers_written(w) & (1u << 15)) || (w & 0x0ffffff0) == 0x012fff10 ||
                   blx_register || (w & 0x0fffffff) == 0x0160006e;
  return flow;
}

std::optional<DataProcessing> data_processing(uint32_t w) {
  unsigned group = field(w, 27, 25);
  if (condition_of(w) == 0xf || group > 1) return std::nullopt;
  if (group == 0 && (w & 0x90) == 0x90) return std::nullopt;  // multiplies, extra loads
  if (is_compare(w) && !(w & (1u << 20))) return std::nullopt;  // mrs, msr, bx, clz, ...
  DataProcessing dp;
  dp.opcode = field(w, 24, 21);
  dp.rn = field(w, 19, 16);
  dp.rd = field(w, 15, 12);
  if (group == 1) {
    unsigned rotate = 2 * field(w, 11, 8);
    uint32_t imm = w & 0xff;
    // An 8-bit value rotated right by an even count: 0x4ff has rotate 8 and gives 0xff000000.
    // Rotate 0 is kept apart because a shift by 32 is undefined.
    dp.immediate = rotate ? (imm >> rotate | imm << (32 - rotate)) : imm;
    return dp;
  }
  dp.rm = field(w, 3, 0);
  dp.register_shift = w & 0x10;
  dp.shift_type = field(w, 6, 5);
  dp.shift_amount = field(w, 11, 7);
  return dp;
}

bool DataProcessing::operand_is_zero() const {
  if (immediate) return *immediate == 0;
  // A shift amount of 0 with type lsr encodes lsr #32, which clears every bit whatever the
  // register holds.
  return !register_shift && shift_type == 1 && shift_amount == 0;  // lsr #32
}

bool DataProcessing::operand_is_plain_register() const {
  return !immediate && !register_shift && shift_type == 0 && shift_amount == 0;
}

std::optional<SingleTransfer> single_transfer(uint32_t w) {
  unsigned group = field(w, 27, 25);
  if (condition_of(w) == 0xf || (group != 2 && group != 3) || (group == 3 && (w & 0x10)))
    return std::nullopt;
  SingleTransfer t;
  t.load = w & (1u << 20);
  t.word = !(w & (1u << 22));
  t.rn = field(w, 19, 16);
  t.rd = field(w, 15, 12);
  // Post-indexed transfers (bit 24 clear) update the base even without the writeback bit.
  t.writeback = (w & (1u << 21)) || !(w & (1u << 24));
  if (group == 2) t.offset = (w & (1u << 23)) ? int32_t(w & 0xfff) : -int32_t(w & 0xfff);
  return t;
}

uint32_t registers_written(uint32_t w) {
  if (condition_of(w) == 0xf) return 0;
  unsigned group = field(w, 27, 25);
  if (group <= 1) {
    if (group == 0 && (w & 0x90) == 0x90) {
      // Multiplies keep Rd in bits 19:16. umull r0, r1, r2, r3 (0xe0810392) has bit 23 set and
      // gives mask 0x3.
      if ((w & 0x60) == 0 && field(w, 27, 24) == 0)  // multiply (long: both halves)
        return 1u << field(w, 19, 16) | ((w & (1u << 23)) ? 1u << field(w, 15, 12) : 0);
      if ((w & 0x60) == 0) return 1u << field(w, 15, 12);  // swp
      return (w & (1u << 20)) ? 1u << field(w, 15, 12) : 0;
    }
    if ((w & 0x0fbf0fff) == 0x010f0000) return 1u << field(w, 15, 12);  // mrs
    if (is_compare(w)) return 0;
    return 1u << field(w, 15, 12);
  }
  // In block transfers bit 24 chooses the address before or after the step, so only bit 21 means
  // writeback there.
  bool writeback = (w & (1u << 21)) || (group <= 3 && !(w & (1u << 24)));
  uint32_t base_writeback = writeback ? 1u << field(w, 19, 16) : 0;
  if (group <= 3) return ((w & (1u << 20)) ? 1u << field(w, 15, 12) : 0) | base_writeback;
  // ldmia sp!, {r4, pc} (0xe8bd8010) gives 0x8010 for the list and 0x2000 for sp.
  if (group == 4) return ((w & (1u << 20)) ? (w & 0xffff) : 0) | base_writeback;
  // An mrc to register 15 changes the flags and not pc; sets_flags reports it.
  if (group == 7 && field(w, 27, 24) == 0xe && (w & 0x10) && (w & (1u << 20)) &&
      field(w, 15, 12) != 15)
    return 1u << field(w, 15, 12);  // mrc
  return 0;
}

bool sets_flags(uint32_t w) {
  if (condition_of(w) == 0xf) return false;
  unsigned group = field(w, 27, 25);
  if (group <= 1) {
    // For the extra loads bit 20 means load, not S, so only words with bits 6:5 clear may count.
    if (group == 0 && (w & 0x90) == 0x90) return (w & 0x60) == 0 && (w & (1u << 20));
    // The S bit (compares included), or an msr to the CPSR's flags field.
    bool msr_flags = ((w & 0x0ff8f000) == 0x0128f000 || (w & 0x0ff8f000) == 0x0328f000);
    return (w & (1u << 20)) || msr_flags;
  }
  if (group == 7 && field(w, 27, 24) == 0xe && (w & 0x10) && (w & (1u << 20)))
    return field(w, 15, 12) == 15;  // mrc to the flags
  return false;
}
