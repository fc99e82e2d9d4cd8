// A small reader of 32-bit little-endian ELF files (objects and linked
// images): sections, symbols and REL relocations, enough for the image
// builder's link checks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ElfSection {
  std::string name;
  uint32_t type = 0;
  uint32_t flags = 0;
  uint32_t address = 0;
  uint32_t offset = 0;
  uint32_t size = 0;
  uint32_t link = 0;
  uint32_t info = 0;
};

struct ElfSymbol {
  std::string name;
  uint32_t value = 0;
  uint32_t size = 0;
  uint8_t type = 0;
  uint8_t binding = 0;
  uint16_t section_index = 0;
};

struct ElfRelocation {
  uint32_t offset = 0;
  uint32_t type = 0;
  std::string symbol;
  uint32_t target_section = 0;  // index of the section the relocation applies to
};

class Elf32File {
 public:
  // Throws std::runtime_error on anything that is not a well-formed ELF32 LE file.
  explicit Elf32File(const std::string &path);

  const std::vector<ElfSection> &sections() const { return sections_; }
  const std::vector<ElfSymbol> &symbols() const { return symbols_; }
  std::vector<ElfRelocation> relocations() const;

  const ElfSection *section(const std::string &name) const;
  std::optional<uint32_t> symbol_value(const std::string &name) const;
  // The bytes of a section as they are in the file (empty for NOBITS).
  std::vector<uint8_t> contents(const ElfSection &section) const;

 private:
  std::vector<uint8_t> data_;
  std::vector<ElfSection> sections_;
  std::vector<ElfSymbol> symbols_;

  uint32_t word(uint32_t offset) const;
  uint16_t half(uint32_t offset) const;
  std::string string_at(uint32_t table_offset, uint32_t table_size, uint32_t index) const;
};

constexpr uint32_t SHT_SYMTAB_TYPE = 2;
constexpr uint32_t SHT_NOBITS_TYPE = 8;
constexpr uint32_t SHT_REL_TYPE = 9;
constexpr uint32_t SHF_ALLOC_FLAG = 0x2;

// Arm relocation types the checks look at.
constexpr uint32_t R_ARM_ABS32 = 2;
constexpr uint32_t R_ARM_GOT_BREL = 26;
constexpr uint32_t R_ARM_GOT_PREL = 96;
constexpr uint32_t R_ARM_GOT_ABS = 95;
constexpr uint32_t R_ARM_GOT_BREL12 = 98;
constexpr uint32_t R_ARM_GOTOFF12 = 99;
