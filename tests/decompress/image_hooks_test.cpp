// In the linked boot image, the compiler library's zero-divisor hooks and the
// stack protector's failure routine are this program's, which report and
// halt, and not the library's defaults, which return.
#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>

#include "tools/elf/elf32_file.h"

namespace {

class LinkedImage : public testing::Test {
 protected:
  LinkedImage() : elf_(BOOT_IMAGE_ELF) {}

  bool has(const std::string &name) const { return elf_.symbol_value(name).has_value(); }

  // The ARM word at a link address of the code.
  std::optional<uint32_t> code_word(uint32_t address) const {
    const ElfSection *text = elf_.section(".text");
    if (text == nullptr || address < text->address || address + 4 > text->address + text->size) return std::nullopt;
    const std::vector<uint8_t> bytes = elf_.contents(*text);
    const uint32_t at = address - text->address;
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
  }

  // True when one of the first instructions of the routine is an
  // unconditional B or BL to one of the targets.
  bool branches_to_one_of(const std::string &routine, std::initializer_list<const char *> targets) const {
    const std::optional<uint32_t> start = elf_.symbol_value(routine);
    if (!start) return false;
    for (uint32_t address = *start; address < *start + 16; address += 4) {
      const std::optional<uint32_t> word = code_word(address);
      if (!word || (*word & 0xfe000000) != 0xea000000) continue;
      const int32_t offset = int32_t(*word << 8) >> 6;  // imm24, sign-extended, times 4
      const uint32_t destination = address + 8 + uint32_t(offset);
      for (const char *target : targets) {
        if (elf_.symbol_value(target) == destination) return true;
      }
    }
    return false;
  }

  Elf32File elf_;
};

// Code that divides (libfdt may, and so may the UEFI road) links the
// compiler library's division routines, and with them a zero-divisor hook:
// it must be this program's. An image that divides nowhere links neither.
TEST_F(LinkedImage, DivisionByZeroEndsInTheReport) {
  const std::initializer_list<const char *> report = {"division_by_zero_trap", "report_division_by_zero"};
  bool divides = false;
  for (const char *division : {"__aeabi_uidiv", "__aeabi_idiv", "__aeabi_uidivmod", "__aeabi_idivmod"}) {
    divides = divides || has(division);
  }
  if (!divides) {
    EXPECT_FALSE(has("__aeabi_idiv0")) << "a zero-divisor hook without a division";
  } else {
    EXPECT_TRUE(branches_to_one_of("__aeabi_idiv0", report));
  }
  if (has("__aeabi_uldivmod") || has("__aeabi_ldivmod")) {
    EXPECT_TRUE(branches_to_one_of("__aeabi_ldiv0", report));
  }
}

TEST_F(LinkedImage, StackProtectorFailureEndsInTheReport) {
  EXPECT_TRUE(branches_to_one_of("__stack_chk_fail", {"report_error_and_halt"}));
}

}  // namespace
