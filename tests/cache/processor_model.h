// The identification and control registers of a processor, as the
// interpreter's CP15 answers them. The values of the named models are those
// of the cores QEMU boots; the others stand for rows no QEMU model reaches.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "tests/cache/arm_interpreter.h"

struct ProcessorModel {
  std::string name;
  uint32_t midr = 0;
  std::optional<uint32_t> ctr;  // none: the register reads as MIDR
  uint32_t id_mmfr0 = 0, id_mmfr1 = 0, id_isar4 = 0;
  uint32_t sctlr = 0;
  uint32_t ttbcr = 0;
  unsigned dirty_rounds = 0;  // test-and-clean reports dirty this many times
  uint32_t hsctlr = 0;        // read in HYP mode only
};

// The CP15 registers of one run: reads answered from the model, control
// register and TTBCR writes kept, every other write remembered by name.
class Cp15State {
 public:
  explicit Cp15State(const ProcessorModel &model) : model_(model), sctlr(model.sctlr), hsctlr(model.hsctlr), ttbcr(model.ttbcr) {}
  void attach(ArmInterpreter &core);

  uint32_t sctlr;
  uint32_t hsctlr;
  uint32_t ttbcr;
  std::map<std::string, uint32_t> last_write;  // "c2,c0,0" -> value

 private:
  ProcessorModel model_;
  unsigned test_clean_reads_ = 0;
};
