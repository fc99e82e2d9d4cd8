/*
 * Answers an interpreter's CP15 accesses from one processor model. Both callbacks pack an access's
 * operands into one hex key, so opc1 4, c1, c0, 0 becomes 0x4100. They capture this object's
 * address, so it must outlive their use and not move.
 */
#include "tests/cache/processor_model.h"

#include <stdexcept>

void Cp15State::attach(ArmInterpreter &core) {
  core.cp15_read = [this](const Cp15Access &a) -> uint32_t {
    unsigned key = a.opc1 << 12 | a.crn << 8 | a.crm << 4 | a.opc2;
    switch (key) {
      case 0x000: return model_.midr;
      case 0x001: return model_.ctr ? *model_.ctr : model_.midr;
      case 0x014: return model_.id_mmfr0;
      case 0x015: return model_.id_mmfr1;
      case 0x024: return model_.id_isar4;
      case 0x100: return sctlr;
      case 0x202: return ttbcr;
      case 0x4100: return hsctlr;
      case 0x7e3:  // test, clean and invalidate: Z once the cache is clean
        // With dirty_rounds 2, the first two reads give 0 and the third sets bit 30.
        return test_clean_reads_++ < model_.dirty_rounds ? 0 : 1u << 30;
    }
    throw std::runtime_error("CP15 read the model does not answer: " + a.text());
  };
  core.cp15_write = [this](const Cp15Access &a) {
    unsigned key = a.opc1 << 12 | a.crn << 8 | a.crm << 4 | a.opc2;
    if (key == 0x100) sctlr = a.value;
    if (key == 0x202) ttbcr = a.value;
    if (key == 0x4100) hsctlr = a.value;
    Cp15Access plain = a;
    std::string name = plain.text();
    last_write[name.substr(0, name.find('='))] = a.value;
  };
}
