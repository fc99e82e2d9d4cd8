// What the ARMv4 check's walk knows at an instruction: the values of the
// registers it computed itself, and the facts of the HYP-mode test. Where
// two ways meet, only what holds on both is kept.
#pragma once

#include <array>
#include <cstdint>

// What the walk knows of a register's value at an instruction.
enum class Known : uint8_t {
  NOTHING,      // loaded, passed in, or left by a callee: no address the walk computed
  NUMBER,       // a number the walk computed (an address where `relative` is set)
  COMPUTED,     // an address the walk computed, changed by what it does not know
  TABLE_ENTRY,  // a word loaded from a data run inside the code
  MOVED,        // a routine's first instruction plus an offset: the routine in a moved copy
};
constexpr uint32_t MIXED_ORIGIN = 0xffffffff;
struct Value {
  Known known = Known::NOTHING;
  bool relative = false;  // NUMBER: an address computed from the PC
  uint32_t number = 0;    // NUMBER: the value; TABLE_ENTRY: the table's address
  // An address: the one the PC gave, before any arithmetic (MIXED_ORIGIN
  // when several meet).
  uint32_t origin = 0;
  bool is_address() const { return (known == Known::NUMBER && relative) || known > Known::NUMBER; }
  bool operator==(const Value &o) const {
    return known == o.known && relative == o.relative && number == o.number &&
           origin == o.origin;
  }
};

Value computed_from(const Value &a);  // an address changed by what the walk does not know

// What holds where two ways meet: an address on either side is known no more.
Value join(const Value &a, const Value &b);

// The facts that hold at an instruction on every way the walk reached it.
struct PathState {
  uint32_t psr_registers = 0, mode_registers = 0;  // holding a PSR, its mode field
  bool zero_means_hyp = false;
  std::array<Value, 16> registers{};
  bool operator==(const PathState &o) const {
    return psr_registers == o.psr_registers && mode_registers == o.mode_registers &&
           zero_means_hyp == o.zero_means_hyp && registers == o.registers;
  }
};

PathState join(const PathState &a, const PathState &b);
