#include "tools/mkimage/link_checks.h"

#include <map>
#include <set>
#include <stdexcept>

#include "tools/elf/elf32_file.h"

namespace {

// What the decompression stage reaches through the table (the fix-up adds
// the load offset to each), and the slot through which libfdt reads its
// stack guard.
const char *const expected_entries[] = {
    "payload_end",     "heap_next",  "payload_start",         "heap_live_count",
    "xz_crc32_table",  "heap_end",   "report_error_and_halt", "output_start",
    "machine_type",    "heap_start", "__stack_chk_guard",
};

}  // namespace

void check_global_offset_table(const std::string &elf_path) {
  Elf32File elf(elf_path);
  const ElfSection *got = elf.section(".got");
  if (!got) throw std::runtime_error("the image has no global offset table");

  std::map<uint32_t, std::string> by_address;
  for (const char *name : expected_entries) {
    auto value = elf.symbol_value(name);
    if (!value) throw std::runtime_error(std::string("symbol missing from the image: ") + name);
    by_address[*value] = name;
  }

  std::vector<uint8_t> bytes = elf.contents(*got);
  std::set<std::string> seen;
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    uint32_t word = bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 | uint32_t(bytes[i + 3]) << 24;
    auto it = by_address.find(word);
    if (it == by_address.end())
      throw std::runtime_error("unexpected global offset table entry " + std::to_string(word));
    if (!seen.insert(it->second).second)
      throw std::runtime_error("global offset table holds " + it->second + " twice");
  }
  if (seen.size() != std::size(expected_entries))
    throw std::runtime_error("global offset table lacks some of the expected entries");

  if (const ElfSection *plt_got = elf.section(".got.plt")) {
    for (uint8_t b : elf.contents(*plt_got))
      if (b) throw std::runtime_error(".got.plt holds entries; the image must have none");
  }
}
