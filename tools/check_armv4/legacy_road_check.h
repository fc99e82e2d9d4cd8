// The ARMv4 check of the legacy road: every instruction that the legacy
// road can execute on an ARMv4 core, up to the kernel's entry, must be an
// ARMv4 ARM-state instruction. An ARMv4 core takes an undefined-instruction
// trap on anything newer (bx, clz, strd, ...), and the boot then never ends.
//
// What the road can execute is found from the linked image (ELF, relocations
// kept) by following control flow from the image header's code and
// legacy_entry. The mapping symbols tell code from data ($d ends a way) and
// Thumb code ($t is a fault in itself). The walk carries what it knows from
// one instruction to the next and along every branch: the values of
// registers it computed itself, and the facts of the mode test below. Where
// ways meet, only what holds on all of them is kept, and an instruction is
// read again whenever a way reaches it knowing less, so code that one way
// reaches behind the mode test is read as ARMv4 code once another way
// reaches it without.
//
// Where the road can go:
// - Sequential execution, every direct branch and call (and the return
//   point after it), the branches of compiled switch tables (add pc, pc, Rm,
//   lsl #2 followed by a table of B).
// - Every address computed relative to the PC (mov Rd, pc; adr, i.e.
//   add/sub Rd, pc, #imm; add Rd, pc, Rm with Rm a word loaded from the
//   code, the distance form the entry code uses) that lands in ARM code is
//   read as code, whatever it is used for: so the return point of a call
//   through a register (mov lr, pc; mov pc, Rn or ldr pc, ...), a target
//   taken with adr, and every routine the entry code points to. Such an
//   address in a data run is data (a literal pool, a table, layout words).
//   One of eight branches at a 32-byte boundary is a table of exception
//   vectors, which the program installs for HYP mode only: taking its
//   address does not enter it (a jump to it does).
// - Every function whose address reached code takes by a relocation (the
//   link check admits no absolute address outside the global offset table,
//   so compiled code gets function pointers only that way).
// - A write of the PC from a register or from memory whose value the walk
//   did not compute (a return, a call through a pointer, the jump into the
//   kernel) goes to an address taken in one of the ways above, which the
//   walk reads where it is taken. A value it computed is followed. One it
//   computed from an address and changed by what it does not know (adr,
//   then add of an index) is a branch it cannot follow: the check fails and
//   names it.
// - A jump to base + a word loaded from a data run of the code (adr of a
//   table, ldr of an entry, add pc) goes to the base plus each word of that
//   run that gives ARM code; ldr pc from such a table to each word that is
//   ARM code. A table that yields no code fails the check.
// - A jump to the PC-relative address of a routine's first instruction plus
//   an unshifted register, added in the jump or before it, is that routine
//   in a moved copy of the image (the self-relocation's restart).
// - A value that went through memory, or that a callee left, is taken as
//   a pointer the program took in one of the ways above: the walk does not
//   follow values through memory or across calls.
// - A jump to an address computed from the processor table is the table's
//   dispatch: see below. Every other computed write of the PC fails the
//   check, named by its address.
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
//   #0x1a`, an instruction on EQ runs only in HYP mode and is not read, and
//   after a branch or return taken on NE the code that follows runs only in
//   HYP mode; neither is followed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/elf/elf32_file.h"

struct NewerInstruction {
  uint32_t address = 0;
  uint32_t word = 0;
  std::string routine;  // the function symbol that holds it
  std::string what;     // the instruction class, or why the way cannot be read
};

// Everything the check refuses, by address: newer instructions, Thumb code,
// branches outside the code and branches it cannot follow. Throws
// std::runtime_error when the image lacks legacy_entry.
std::vector<NewerInstruction> newer_instructions_on_legacy_road(const Elf32File &image);
