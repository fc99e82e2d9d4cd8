// The ARMv4 check of the legacy road: every instruction that the legacy
// road can execute on an ARMv4 core, up to the kernel's entry, must be an
// ARMv4 ARM-state instruction. An ARMv4 core takes an undefined-instruction
// trap on anything newer (bx, clz, strd, ...), and the boot then never ends.
//
// What the road can execute is found from the linked image (ELF, relocations
// kept) by following control flow from the image header's code and
// legacy_entry: sequential execution, every direct branch and call, the
// branches of compiled switch tables (add pc, pc, Rm, lsl #2 followed by a
// table of B), and every function whose address the reached code takes (a
// relocation other than a branch's, naming a function). The mapping
// symbols tell code from data ($d ends a walk) and Thumb code ($t is a
// fault in itself). An address taken inside one assembler section (adr)
// leaves no relocation and is not followed: the entry code takes such
// addresses only of the processor table, which the check reads itself, of
// the HYP vector tables and of its own restart point. Compiled code has
// every function in a section of its own, so its pointers are relocations.
//
// Two run-time choices lead to newer code, and the walk does not go past
// them:
// - The processor table. Its slots are entered only for a core whose MIDR
//   matches the row. A row whose mask fixes MIDR bits 19:16 (the
//   architecture field) to ARMv5 or later (3 to 15) cannot match an ARMv4
//   core, provided earlier rows already catch the two older ID formats
//   (Arm parts with bits 15:12 = 0, and bits 15:12 = 7), where those bits
//   mean something else; its slots are not followed. The slots of every
//   other row are followed like code.
// - HYP mode, which exists only on ARMv7 cores with the virtualization
//   extensions. After `mrs Rx, cpsr|spsr; and Ry, Rx, #0x1f; teq|cmp Ry,
//   #0x1a`, a branch or return taken on EQ is taken only in HYP mode, and
//   after one taken on NE the code that follows runs only in HYP mode;
//   neither is followed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/elf/elf32_file.h"

struct NewerInstruction {
  uint32_t address = 0;
  uint32_t word = 0;
  std::string routine;  // the function symbol that holds it
  std::string what;     // the instruction class
};

// Throws std::runtime_error when the image lacks legacy_entry.
std::vector<NewerInstruction> newer_instructions_on_legacy_road(const Elf32File &image);
