// A small interpreter for the ARM-state instructions that the cache and MMU
// routines use, so that their coprocessor operations, memory stores and
// register effects can be seen on the host: QEMU models no caches, and no
// QEMU board reaches every row of the processor table. Anything outside
// that subset throws, so a routine that grows an unexpected instruction
// shows up as a failing test rather than as a silent skip.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// One coprocessor 15 access (or a barrier instruction) as the core made it.
struct Cp15Access {
  bool read = false;
  bool isb_instruction = false;  // the ARMv7 ISB instruction, not an MCR
  unsigned opc1 = 0, crn = 0, crm = 0, opc2 = 0;
  uint32_t value = 0;  // written, or returned to the core

  // "c7,c10,4" for an operation whose operand the architecture ignores,
  // "c2,c0,0=0x40004000" for a write whose value counts, "read c1,c0,0",
  // "isb".
  std::string text() const;
};

class ArmInterpreter {
 public:
  // `code` is readable (and executable) memory from `base` on.
  ArmInterpreter(uint32_t base, std::vector<uint8_t> code);

  uint32_t r[16] = {};
  bool n = false, z = false, c = false, v = false;
  // The mode field of the CPSR that MRS reads (SVC unless a test says HYP);
  // IRQ and FIQ read as masked.
  uint32_t cpsr_mode = 0x13;

  // Answers coprocessor reads; MCR writes reach it too (as `write`).
  std::function<uint32_t(const Cp15Access &)> cp15_read;
  std::function<void(const Cp15Access &)> cp15_write;

  std::vector<Cp15Access> cp15_trace;
  std::map<uint32_t, uint32_t> stored_words;  // every word stored, by address
  std::vector<uint32_t> loaded_addresses;     // every data load, in order
  uint64_t store_count = 0;
  std::vector<uint32_t> routines_entered;     // addresses of `watched` reached
  std::vector<uint32_t> watched;              // routine addresses to note
  uint64_t steps = 0;

  // Calls the routine at `entry` with lr = a return marker and runs until it
  // returns there. Throws std::runtime_error on an instruction outside the
  // subset, a fetch outside the code, or more than `max_steps` steps.
  void call(uint32_t entry, uint64_t max_steps = 1000000);

  uint32_t load_word(uint32_t address);

 private:
  uint32_t base_;
  std::vector<uint8_t> code_;

  uint32_t fetch(uint32_t address) const;
  bool condition_holds(uint32_t cond) const;
  uint32_t shifter_operand(uint32_t insn, bool *carry_out);
  void data_processing(uint32_t insn);
  void load_store(uint32_t insn);
  void load_store_multiple(uint32_t insn);
  void coprocessor(uint32_t insn);
  void write_pc_or_reg(unsigned reg, uint32_t value);
  bool pc_written_ = false;
};

// Distinct values for r0-r12, to see afterwards which registers a routine
// changed.
constexpr uint32_t register_marker(unsigned reg) { return 0x5a5a0000u + reg * 0x111u; }
