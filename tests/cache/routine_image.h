// The assembled cache routines as the tests see them: the linked code with
// its symbols, and a fresh interpreter over that code.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tests/cache/arm_interpreter.h"

struct RoutineImage {
  uint32_t base = 0;
  std::vector<uint8_t> code;
  std::map<std::string, uint32_t> symbols;   // functions and objects by name
  std::map<uint32_t, std::string> names;     // the same, by address
  std::map<std::string, std::string> section_of;  // symbol -> output section

  uint32_t address(const std::string &symbol) const;  // throws when missing
  uint32_t word(uint32_t address) const;
  ArmInterpreter interpreter() const { return ArmInterpreter(base, code); }
};

// The routines linked alone (tests/cache/cache_routines.ld).
const RoutineImage &cache_routines();
