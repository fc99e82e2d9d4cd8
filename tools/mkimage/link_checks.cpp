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

// fixup_record's five link-time addresses, from which the load offset is
// computed.
constexpr uint32_t FIXUP_RECORD_SIZE = 5 * 4;

uint32_t required_symbol(const Elf32File &elf, const std::string &name) {
  auto value = elf.symbol_value(name);
  if (!value) throw std::runtime_error("symbol missing from the image: " + name);
  return *value;
}

// The bytes of the linked image from address `start` to `end`, taken from
// the allocated section that holds them.
std::vector<uint8_t> image_bytes(const Elf32File &elf, uint32_t start, uint32_t end) {
  for (const ElfSection &s : elf.sections()) {
    if (!(s.flags & SHF_ALLOC_FLAG) || s.type == SHT_NOBITS_TYPE) continue;
    if (start >= s.address && end <= s.address + s.size) {
      std::vector<uint8_t> bytes = elf.contents(s);
      return {bytes.begin() + (start - s.address), bytes.begin() + (end - s.address)};
    }
  }
  throw std::runtime_error("no section holds " + std::to_string(start) + ".." + std::to_string(end));
}

uint32_t word_at(const std::vector<uint8_t> &bytes, size_t i) {
  return bytes[i] | bytes[i + 1] << 8 | bytes[i + 2] << 16 | uint32_t(bytes[i + 3]) << 24;
}

void check_global_offset_table(const Elf32File &elf) {
  std::map<uint32_t, std::string> by_address;
  for (const char *name : expected_entries) by_address[required_symbol(elf, name)] = name;

  uint32_t start = required_symbol(elf, "got_start"), end = required_symbol(elf, "got_end");
  if (start != required_symbol(elf, "pe_data_start"))
    throw std::runtime_error("the global offset table does not open the writable data");
  std::vector<uint8_t> bytes = image_bytes(elf, start, end);
  std::set<std::string> seen;
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    auto it = by_address.find(word_at(bytes, i));
    if (it == by_address.end())
      throw std::runtime_error("unexpected global offset table entry " +
                               std::to_string(word_at(bytes, i)));
    if (!seen.insert(it->second).second)
      throw std::runtime_error("global offset table holds " + it->second + " twice");
  }
  for (const char *name : expected_entries)
    if (!seen.count(name))
      throw std::runtime_error(std::string("global offset table lacks ") + name);

  uint32_t plt_start = required_symbol(elf, "got_plt_start");
  for (uint8_t b : image_bytes(elf, plt_start, required_symbol(elf, "got_plt_end")))
    if (b) throw std::runtime_error(".got.plt holds entries; the image must have none");
}

// Nothing relocates the image but the fix-up of the global offset table, so
// no other word of code or data may hold a link-time address. The header and
// the extension table hold offsets that only loaders read; fixup_record and
// the stack guard's link address hold link-time addresses on purpose.
void check_absolute_addresses(const Elf32File &elf) {
  uint32_t got_start = required_symbol(elf, "got_start"), got_end = required_symbol(elf, "got_end");
  uint32_t fixup = required_symbol(elf, "fixup_record");
  uint32_t guard_link = required_symbol(elf, "stack_guard_link_address");
  for (const ElfRelocation &r : elf.relocations()) {
    if (r.type != R_ARM_ABS32) continue;
    const ElfSection &target = elf.sections().at(r.target_section);
    if (!(target.flags & SHF_ALLOC_FLAG)) continue;
    if (target.name == ".head" || target.name == ".extension_table") continue;
    if (r.offset >= got_start && r.offset < got_end) continue;
    if (r.offset >= fixup && r.offset < fixup + FIXUP_RECORD_SIZE) continue;
    if (r.offset == guard_link) continue;
    throw std::runtime_error("absolute address of " + r.symbol + " at " +
                             std::to_string(r.offset) + " in " + target.name +
                             " would not be relocated");
  }
}

}  // namespace

void check_linked_image(const std::string &elf_path) {
  Elf32File elf(elf_path);
  check_global_offset_table(elf);
  check_absolute_addresses(elf);
}
