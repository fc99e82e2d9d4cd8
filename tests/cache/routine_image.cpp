/*
 * Flattens the loadable sections of a linked ELF file into one contiguous byte image and indexes
 * its symbols by name and by address. The file is loaded on the first call of cache_routines, and
 * later calls share that image.
 */
#include "tests/cache/routine_image.h"

#include <stdexcept>

#include "tools/elf/elf32_file.h"

namespace {

RoutineImage load(const std::string &path) {
  Elf32File elf(path);
  RoutineImage image;
  uint32_t low = UINT32_MAX, high = 0;
  for (const ElfSection &s : elf.sections()) {
    if (!(s.flags & SHF_ALLOC_FLAG) || s.type == SHT_NOBITS_TYPE || !s.size) continue;
    low = std::min(low, s.address);
    high = std::max(high, s.address + s.size);
  }
  // With no section accepted, low is still UINT32_MAX and high 0.
  if (low >= high) throw std::runtime_error(path + " holds no code");
  image.base = low;
  // Gaps between sections stay zero.
  image.code.assign(high - low, 0);
  for (const ElfSection &s : elf.sections()) {
    if (!(s.flags & SHF_ALLOC_FLAG) || s.type == SHT_NOBITS_TYPE || !s.size) continue;
    std::vector<uint8_t> bytes = elf.contents(s);
    std::copy(bytes.begin(), bytes.end(), image.code.begin() + (s.address - low));
  }
  const auto &sections = elf.sections();
  for (const ElfSymbol &sym : elf.symbols()) {
    if (sym.type != 1 && sym.type != 2) continue;  // objects and functions
    image.symbols[sym.name] = sym.value;
    // When symbols share an address, the later one in the table keeps the name.
    image.names[sym.value] = sym.name;
    // Reserved indices, such as that of absolute symbols, name no section.
    if (sym.section_index < sections.size())
      image.section_of[sym.name] = sections[sym.section_index].name;
  }
  return image;
}

}  // namespace

uint32_t RoutineImage::address(const std::string &symbol) const {
  auto it = symbols.find(symbol);
  if (it == symbols.end()) throw std::runtime_error("no symbol " + symbol);
  return it->second;
}

uint32_t RoutineImage::word(uint32_t at) const {
  if (at < base || at - base + 4 > code.size()) throw std::runtime_error("word outside the code");
  const uint8_t *p = &code[at - base];
  // Little-endian: bytes 01 02 03 04 give 0x04030201.
  return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}

const RoutineImage &cache_routines() {
  static const RoutineImage image = load(CACHE_ROUTINES_ELF);
  return image;
}
