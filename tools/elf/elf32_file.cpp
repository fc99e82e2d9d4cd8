/*
 * Loads a whole ELF file into memory and decodes it by byte offset. The constructor checks the
 * header, then fills the section list, the section names and the symbols in that order, since each
 * step reads what the one before stored. Relocations and section contents are decoded from the
 * kept bytes at each call.
 */
#include "tools/elf/elf32_file.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

[[noreturn]] void fail(const std::string &path, const std::string &why) {
  throw std::runtime_error(path + ": " + why);
}

}  // namespace

Elf32File::Elf32File(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) fail(path, "cannot open");
  data_.assign(std::istreambuf_iterator<char>(in), {});
  if (data_.size() < 52 || data_[0] != 0x7f || data_[1] != 'E' || data_[2] != 'L' ||
      data_[3] != 'F' || data_[4] != 1 || data_[5] != 1)
    fail(path, "not a 32-bit little-endian ELF file");

  uint32_t shoff = word(32);
  uint16_t shentsize = half(46), shnum = half(48), shstrndx = half(50);
  // The sum is taken in 64 bits so that a large offset cannot wrap past the check. An index below
  // shnum also rules out a file with no sections.
  if (shentsize != 40 || shoff + uint64_t(shnum) * 40 > data_.size() || shstrndx >= shnum)
    fail(path, "bad section header table");

  for (uint16_t i = 0; i < shnum; ++i) {
    uint32_t h = shoff + i * 40u;
    ElfSection s;
    s.type = word(h + 4);
    s.flags = word(h + 8);
    s.address = word(h + 12);
    s.offset = word(h + 16);
    s.size = word(h + 20);
    s.link = word(h + 24);
    s.info = word(h + 28);
    // NOBITS sections take no room in the file, so their size may exceed it; contents() returns
    // nothing for them.
    if (s.type != SHT_NOBITS_TYPE && uint64_t(s.offset) + s.size > data_.size())
      fail(path, "section outside the file");
    sections_.push_back(s);
  }
  const ElfSection &names = sections_[shstrndx];
  // Names need a second pass, as the section holding them can stand anywhere in the table.
  for (uint16_t i = 0; i < shnum; ++i)
    sections_[i].name = string_at(names.offset, names.size, word(shoff + i * 40u));

  for (const ElfSection &s : sections_) {
    if (s.type != SHT_SYMTAB_TYPE) continue;
    if (s.link >= sections_.size()) fail(path, "bad symbol string table");
    const ElfSection &strings = sections_[s.link];
    for (uint32_t e = s.offset; e + 16 <= s.offset + s.size; e += 16) {
      ElfSymbol sym;
      sym.name = string_at(strings.offset, strings.size, word(e));
      sym.value = word(e + 4);
      sym.size = word(e + 8);
      // One byte packs both: 0x12 gives type 2 and binding 1.
      sym.type = data_[e + 12] & 0xf;
      sym.binding = data_[e + 12] >> 4;
      sym.section_index = half(e + 14);
      symbols_.push_back(sym);
    }
  }
}

std::vector<ElfRelocation> Elf32File::relocations() const {
  std::vector<ElfRelocation> out;
  for (const ElfSection &s : sections_) {
    if (s.type != SHT_REL_TYPE) continue;
    for (uint32_t e = s.offset; e + 8 <= s.offset + s.size; e += 8) {
      ElfRelocation r;
      r.offset = word(e);
      uint32_t info = word(e + 4);
      r.type = info & 0xff;
      // An info word of 0x00000502 means type 2, symbol 5. An index past the symbols leaves the
      // name empty.
      uint32_t sym_index = info >> 8;
      if (sym_index < symbols_.size()) {
        const ElfSymbol &sym = symbols_[sym_index];
        // Section symbols usually carry no name, so the section's own name stands in for messages.
        r.symbol = sym.name.empty() && sym.section_index < sections_.size()
                       ? sections_[sym.section_index].name
                       : sym.name;
      }
      r.target_section = s.info;
      out.push_back(r);
    }
  }
  return out;
}

// Returns the first match; the pointer is into sections_ and lives no longer than this object.
const ElfSection *Elf32File::section(const std::string &name) const {
  for (const ElfSection &s : sections_)
    if (s.name == name) return &s;
  return nullptr;
}

std::optional<uint32_t> Elf32File::symbol_value(const std::string &name) const {
  for (const ElfSymbol &s : symbols_)
    if (s.name == name) return s.value;
  return std::nullopt;
}

std::vector<uint8_t> Elf32File::contents(const ElfSection &section) const {
  if (section.type == SHT_NOBITS_TYPE) return {};
  return {data_.begin() + section.offset, data_.begin() + section.offset + section.size};
}

uint32_t Elf32File::word(uint32_t offset) const {
  if (uint64_t(offset) + 4 > data_.size()) throw std::runtime_error("ELF read past the end");
  // Bytes 78 56 34 12 give 0x12345678. The top byte is made unsigned before the shift, which could
  // otherwise reach the sign bit of an int.
  return data_[offset] | data_[offset + 1] << 8 | data_[offset + 2] << 16 |
         uint32_t(data_[offset + 3]) << 24;
}

uint16_t Elf32File::half(uint32_t offset) const {
  if (uint64_t(offset) + 2 > data_.size()) throw std::runtime_error("ELF read past the end");
  return uint16_t(data_[offset] | data_[offset + 1] << 8);
}

std::string Elf32File::string_at(uint32_t table_offset, uint32_t table_size,
                                 uint32_t index) const {
  if (index >= table_size) return {};
  std::string s;
  // Ends at the NUL or at the table's end, whichever comes first.
  for (uint32_t i = table_offset + index; i < table_offset + table_size && data_[i]; ++i)
    s.push_back(char(data_[i]));
  return s;
}
