/*
 * Executes ARM-state machine code one instruction at a time on the host. call() fetches the word
 * at r15, checks its condition field and hands it to a handler chosen by its group bits; the
 * handlers change the registers, flags, stored_words and cp15_trace that a test inspects
 * afterwards. r15 holds the address of the current instruction, so an operand taken from it gets 8
 * added, as ARM code expects. pc_written_ tells call() whether a handler branched or r15 must
 * advance by 4.
 */
#include "tests/cache/arm_interpreter.h"

#include <cstdio>
#include <set>
#include <stdexcept>

namespace {

// 0xfee1deac once the low bits are cleared: write_pc_or_reg() throws on a target that is not word
// aligned, so the marker must be.
constexpr uint32_t RETURN_MARKER = 0xfee1dead & ~3u;

std::string hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", value);
  return text;
}

uint32_t bits(uint32_t value, unsigned high, unsigned low) {
  // A full 32-bit field gets its own mask because shifting 1u by 32 is undefined; bits(insn, 27,
  // 25) masks with (1 << 3) - 1 = 7.
  return (value >> low) & ((high - low == 31) ? 0xffffffffu : ((1u << (high - low + 1)) - 1));
}

bool operand_ignored(const Cp15Access &a) {
  static const std::set<unsigned> ignored = {
      // (crn << 8) | (crm << 4) | opc2 of the whole-cache, TLB and barrier operations
      0x700, 0x750, 0x754, 0x756, 0x760, 0x770, 0x7a4, 0x7e0, 0x7f0, 0x870,
  };
  // c7,c10,4 packs to 0x7a4. An access with a nonzero opc1 never matches and keeps its value in
  // the text.
  return a.opc1 == 0 && ignored.count(a.crn << 8 | a.crm << 4 | a.opc2);
}

}  // namespace

std::string Cp15Access::text() const {
  if (isb_instruction) return "isb";
  std::string name = "c" + std::to_string(crn) + ",c" + std::to_string(crm) + "," + std::to_string(opc2);
  if (opc1) name = "op1=" + std::to_string(opc1) + " " + name;
  if (read) return "read " + name;
  if (operand_ignored(*this)) return name;
  return name + "=" + hex(value);
}

ArmInterpreter::ArmInterpreter(uint32_t base, std::vector<uint8_t> code)
    : base_(base), code_(std::move(code)) {}

uint32_t ArmInterpreter::fetch(uint32_t address) const {
  if (address % 4 || address < base_ || address - base_ + 4 > code_.size())
    throw std::runtime_error("fetch outside the code at " + hex(address));
  const uint8_t *p = &code_[address - base_];
  return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}

uint32_t ArmInterpreter::load_word(uint32_t address) {
  // Logged on every path, so a test also sees loads whose result goes unused. Stored words hide
  // the code beneath them, but call() fetches straight from code_, so a store never changes the
  // instructions executed. An address that is neither stored nor code reads as 0.
  loaded_addresses.push_back(address);
  auto it = stored_words.find(address);
  if (it != stored_words.end()) return it->second;
  if (address >= base_ && address - base_ + 4 <= code_.size()) return fetch(address);
  return 0;
}

bool ArmInterpreter::condition_holds(uint32_t cond) const {
  switch (cond) {
    case 0x0: return z;
    case 0x1: return !z;
    case 0x2: return c;
    case 0x3: return !c;
    case 0x4: return n;
    case 0x5: return !n;
    case 0x6: return v;
    case 0x7: return !v;
    case 0x8: return c && !z;
    case 0x9: return !c || z;
    case 0xa: return n == v;
    case 0xb: return n != v;
    case 0xc: return !z && n == v;
    case 0xd: return z || n != v;
    case 0xe: return true;
  }
  return false;
}

void ArmInterpreter::write_pc_or_reg(unsigned reg, uint32_t value) {
  if (reg == 15) {
    if (value & 3) throw std::runtime_error("branch to a non-ARM address " + hex(value));
    // A flag, not a comparison of r15 before and after: a branch to its own address leaves r15
    // equal and still must not advance.
    pc_written_ = true;
  }
  r[reg] = value;
}

uint32_t ArmInterpreter::shifter_operand(uint32_t insn, bool *carry_out) {
  *carry_out = c;
  if (insn & (1u << 25)) {
    // An 8-bit value rotated right by twice the 4-bit field: 0x102 gives 2 rotated by 2,
    // 0x80000000, with carry 1. Rotation 0 keeps C and avoids an undefined shift by 32.
    unsigned rotate = bits(insn, 11, 8) * 2;
    uint32_t imm = bits(insn, 7, 0);
    uint32_t value = rotate ? (imm >> rotate) | (imm << (32 - rotate)) : imm;
    if (rotate) *carry_out = value >> 31;
    return value;
  }
  unsigned rm = bits(insn, 3, 0);
  unsigned type = bits(insn, 6, 5);
  bool by_register = insn & (1u << 4);
  if (by_register && rm == 15) throw std::runtime_error("register shift of pc");
  uint32_t value = rm == 15 ? r[15] + 8 : r[rm];
  unsigned amount;
  if (by_register) {
    amount = r[bits(insn, 11, 8)] & 0xff;
    // A register amount of 0 leaves value and carry alone, whereas an immediate 0 means RRX for
    // ROR and a shift by 32 for LSR and ASR.
    if (amount == 0) return value;
  } else {
    amount = bits(insn, 11, 7);
    if (amount == 0) {
      if (type == 0) return value;
      if (type == 3) {  // RRX
        *carry_out = value & 1;
        return (value >> 1) | (uint32_t(c) << 31);
      }
      amount = 32;
    }
  }
  switch (type) {
    case 0:  // LSL
      // C++ leaves shifts of 32 or more undefined, and a register amount can reach 255, so those
      // are worked out apart: LSL by 32 yields 0 with bit 0 as carry, by 33 a carry of 0.
      if (amount < 32) { *carry_out = (value >> (32 - amount)) & 1; return value << amount; }
      *carry_out = amount == 32 ? value & 1 : 0;
      return 0;
    case 1:  // LSR
      if (amount < 32) { *carry_out = (value >> (amount - 1)) & 1; return value >> amount; }
      *carry_out = amount == 32 ? value >> 31 : 0;
      return 0;
    case 2:  // ASR
      if (amount < 32) {
        *carry_out = (value >> (amount - 1)) & 1;
        return uint32_t(int32_t(value) >> amount);
      }
      *carry_out = value >> 31;
      return value >> 31 ? 0xffffffffu : 0;
    default: {  // ROR
      amount %= 32;
      uint32_t result = amount ? (value >> amount) | (value << (32 - amount)) : value;
      *carry_out = result >> 31;
      return result;
    }
  }
}

void ArmInterpreter::data_processing(uint32_t insn) {
  unsigned opcode = bits(insn, 24, 21);
  bool set_flags = insn & (1u << 20);
  if (opcode >= 8 && opcode <= 11 && !set_flags)
    throw std::runtime_error("status register or branch-exchange instruction");
  unsigned rn = bits(insn, 19, 16), rd = bits(insn, 15, 12);
  if (rd == 15 && set_flags && (opcode < 8 || opcode > 11))
    throw std::runtime_error("exception return");
  bool shifter_carry;
  uint32_t b = shifter_operand(insn, &shifter_carry);
  uint32_t a = rn == 15 ? r[15] + 8 : r[rn];
  uint64_t wide = 0;
  uint32_t result = 0;
  bool arithmetic = true, carry = c, overflow = v;
  // Subtraction runs as x + ~y + 1, so carry means no borrow: 5 - 3 is 5 + 0xfffffffc + 1 =
  // 0x100000002, result 2 and carry 1. Overflow is set when both inputs differ in sign from the
  // result.
  auto add = [&](uint32_t x, uint32_t y, uint32_t carry_in) {
    wide = uint64_t(x) + y + carry_in;
    result = uint32_t(wide);
    carry = wide >> 32;
    overflow = ((x ^ result) & (y ^ result)) >> 31;
  };
  switch (opcode) {
    case 0: case 8: result = a & b; arithmetic = false; break;
    case 1: case 9: result = a ^ b; arithmetic = false; break;
    case 2: case 10: add(a, ~b, 1); break;
    case 3: add(b, ~a, 1); break;
    case 4: case 11: add(a, b, 0); break;
    case 5: add(a, b, c); break;
    case 6: add(a, ~b, c); break;
    case 7: add(b, ~a, c); break;
    case 12: result = a | b; arithmetic = false; break;
    case 13: result = b; arithmetic = false; break;
    case 14: result = a & ~b; arithmetic = false; break;
    case 15: result = ~b; arithmetic = false; break;
  }
  if (set_flags) {
    n = result >> 31;
    z = result == 0;
    // Logical operations take the carry from the shifter and leave V alone.
    c = arithmetic ? carry : shifter_carry;
    if (arithmetic) v = overflow;
  }
  if (opcode < 8 || opcode > 11) write_pc_or_reg(rd, result);
}

void ArmInterpreter::load_store(uint32_t insn) {
  bool register_offset = insn & (1u << 25), pre = insn & (1u << 24), up = insn & (1u << 23);
  bool byte = insn & (1u << 22), writeback = insn & (1u << 21), load = insn & (1u << 20);
  if (byte) throw std::runtime_error("byte load or store");
  unsigned rn = bits(insn, 19, 16), rd = bits(insn, 15, 12);
  uint32_t offset;
  if (register_offset) {
    if (insn & (1u << 4)) throw std::runtime_error("undefined load/store encoding");
    bool ignored;
    // Bit 25 means a register here but an immediate in data processing; clearing it makes
    // shifter_operand() decode the register form.
    offset = shifter_operand(insn & ~(1u << 25), &ignored);
  } else {
    offset = bits(insn, 11, 0);
  }
  uint32_t base = rn == 15 ? r[15] + 8 : r[rn];
  uint32_t moved = up ? base + offset : base - offset;
  uint32_t address = pre ? moved : base;
  if (address % 4) throw std::runtime_error("unaligned word access at " + hex(address));
  if (load) {
    uint32_t value = load_word(address);
    // Base first, then the loaded value, so a load into its own base register keeps the loaded
    // word.
    if (!pre || writeback) r[rn] = moved;
    write_pc_or_reg(rd, value);
  } else {
    stored_words[address] = rd == 15 ? r[15] + 8 : r[rd];
    ++store_count;
    if (!pre || writeback) r[rn] = moved;
  }
}

void ArmInterpreter::load_store_multiple(uint32_t insn) {
  bool pre = insn & (1u << 24), up = insn & (1u << 23), writeback = insn & (1u << 21);
  bool load = insn & (1u << 20);
  if (insn & (1u << 22)) throw std::runtime_error("user-bank or exception-return LDM/STM");
  unsigned rn = bits(insn, 19, 16);
  uint32_t list = bits(insn, 15, 0);
  unsigned count = __builtin_popcount(list);
  // The lowest register goes to the lowest address in every mode. Pushing three registers (pre,
  // down) from 0x1000 starts at 0x1000 - 12 = 0xff4 and writes back 0xff4.
  uint32_t start = up ? r[rn] + (pre ? 4 : 0) : r[rn] - 4 * count + (pre ? 0 : 4);
  uint32_t address = start;
  uint32_t values[16];
  for (unsigned reg = 0; reg < 16; ++reg) {
    if (!(list & (1u << reg))) continue;
    if (load) values[reg] = load_word(address);
    else stored_words[address] = reg == 15 ? r[15] + 8 : r[reg], ++store_count;
    address += 4;
  }
  // The loads wait in values until the base is written back, so a base register in the list ends
  // up with its loaded word.
  if (writeback) r[rn] = up ? r[rn] + 4 * count : r[rn] - 4 * count;
  if (load)
    for (unsigned reg = 0; reg < 16; ++reg)
      if (list & (1u << reg)) write_pc_or_reg(reg, values[reg]);
}

void ArmInterpreter::coprocessor(uint32_t insn) {
  if (bits(insn, 11, 8) != 15) throw std::runtime_error("coprocessor other than CP15");
  Cp15Access access;
  access.read = insn & (1u << 20);
  access.opc1 = bits(insn, 23, 21);
  access.crn = bits(insn, 19, 16);
  access.opc2 = bits(insn, 7, 5);
  access.crm = bits(insn, 3, 0);
  unsigned rd = bits(insn, 15, 12);
  if (access.read) {
    if (!cp15_read) throw std::runtime_error("CP15 read without a model: " + access.text());
    access.value = cp15_read(access);
    // MRC to r15 sets the flags from the top four bits instead of branching, which lets a loop
    // test the result directly.
    if (rd == 15) {
      n = access.value >> 31;
      z = (access.value >> 30) & 1;
      c = (access.value >> 29) & 1;
      v = (access.value >> 28) & 1;
    } else {
      r[rd] = access.value;
    }
  } else {
    if (rd == 15) throw std::runtime_error("MCR from pc");
    access.value = r[rd];
    if (cp15_write) cp15_write(access);
  }
  // Pushed after the callbacks so that a read is traced with the value it returned.
  cp15_trace.push_back(access);
}

void ArmInterpreter::call(uint32_t entry, uint64_t max_steps) {
  r[14] = RETURN_MARKER;
  r[15] = entry;
  // steps keeps counting across calls, so the limit is relative to its value on entry.
  for (uint64_t limit = steps + max_steps; r[15] != RETURN_MARKER;) {
    if (steps++ == limit) throw std::runtime_error("no return after the step limit");
    uint32_t insn = fetch(r[15]);
    for (uint32_t w : watched)
      if (w == r[15]) routines_entered.push_back(w);
    pc_written_ = false;
    if (insn == 0xf57ff06f) {
      Cp15Access isb;
      isb.isb_instruction = true;
      cp15_trace.push_back(isb);
    } else if (bits(insn, 31, 28) == 0xf) {
      throw std::runtime_error("unconditional instruction " + hex(insn) + " at " + hex(r[15]));
    } else if (condition_holds(bits(insn, 31, 28))) {
      uint32_t group = bits(insn, 27, 25);
      if (group == 5) {
        // The shifts sign-extend the 24-bit offset and multiply it by 4: 0xeafffffe gives -8,
        // which the added 8 turns into a branch to itself.
        int32_t offset = int32_t(insn << 8) >> 6;
        if (insn & (1u << 24)) r[14] = r[15] + 4;
        write_pc_or_reg(15, r[15] + 8 + offset);
      } else if ((insn & 0x0fbf0fff) == 0x010f0000) {  // MRS Rd, CPSR
        // Has to be caught before data_processing(), which throws on this encoding. Mode 0x13
        // reads as 0xd3.
        r[bits(insn, 15, 12)] = cpsr_mode | 0xc0;
      } else if (group <= 1) {
        if (group == 0 && (insn & 0x90) == 0x90)
          throw std::runtime_error("multiply or extra load/store at " + hex(r[15]));
        data_processing(insn);
      } else if (group <= 3) {
        load_store(insn);
      } else if (group == 4) {
        load_store_multiple(insn);
      } else if (bits(insn, 27, 24) == 0xe && (insn & 0x10)) {
        coprocessor(insn);
      } else {
        throw std::runtime_error("instruction " + hex(insn) + " at " + hex(r[15]));
      }
    }
    if (!pc_written_) r[15] += 4;
  }
}
