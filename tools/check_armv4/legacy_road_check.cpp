#include "tools/check_armv4/legacy_road_check.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "tools/check_armv4/armv4_instructions.h"

namespace {

constexpr uint32_t SHF_EXECINSTR_FLAG = 0x4;
constexpr uint8_t STT_FUNC_TYPE = 2;
constexpr uint32_t CACHE_ROW_SIZE = 20;  // ID value, mask, three slots
constexpr uint32_t CACHE_FIRST_SLOT = 8;

// Relocations that only mark or resolve a branch, as opposed to those
// that take an address.
const std::set<uint32_t> branch_relocations = {0, 1, 10, 27, 28, 29, 30, 40, 51, 102, 103};

struct CodeSection {
  uint32_t start = 0;
  std::vector<uint8_t> bytes;
  std::map<uint32_t, char> mapping;  // address -> 'a', 't' or 'd'
};

class LegacyRoad {
 public:
  explicit LegacyRoad(const Elf32File &image);
  std::vector<NewerInstruction> check();

 private:
  const Elf32File &image_;
  std::vector<CodeSection> code_;
  std::vector<ElfSymbol> functions_;  // by address
  std::map<std::string, uint32_t> function_by_name_;
  std::set<uint32_t> visited_;
  std::vector<uint32_t> pending_;
  std::vector<NewerInstruction> found_;

  const CodeSection *section_of(uint32_t address) const;
  std::optional<uint32_t> word_at(uint32_t address) const;
  std::string routine_of(uint32_t address) const;
  void report(uint32_t address, uint32_t word, const std::string &what);
  void walk(uint32_t address);
  void queue_table_slots();
  bool queue_address_taken_functions();
};

LegacyRoad::LegacyRoad(const Elf32File &image) : image_(image) {
  const auto &sections = image.sections();
  std::map<size_t, size_t> code_index;
  for (size_t i = 0; i < sections.size(); ++i) {
    const ElfSection &s = sections[i];
    if ((s.flags & SHF_ALLOC_FLAG) && (s.flags & SHF_EXECINSTR_FLAG) && s.type != SHT_NOBITS_TYPE) {
      code_index[i] = code_.size();
      code_.push_back({s.address, image.contents(s), {}});
    }
  }
  for (const ElfSymbol &sym : image.symbols()) {
    auto it = code_index.find(sym.section_index);
    if (it == code_index.end()) continue;
    if (sym.name.size() >= 2 && sym.name[0] == '$' && (sym.name.size() == 2 || sym.name[2] == '.'))
      code_[it->second].mapping[sym.value] = sym.name[1];
    else if (sym.type == STT_FUNC_TYPE)
      functions_.push_back(sym), function_by_name_[sym.name] = sym.value & ~1u;
  }
  std::sort(functions_.begin(), functions_.end(),
            [](const ElfSymbol &a, const ElfSymbol &b) { return a.value < b.value; });
}

const CodeSection *LegacyRoad::section_of(uint32_t address) const {
  for (const CodeSection &s : code_)
    if (address >= s.start && address - s.start < s.bytes.size()) return &s;
  return nullptr;
}

std::optional<uint32_t> LegacyRoad::word_at(uint32_t address) const {
  const CodeSection *s = section_of(address);
  if (!s || address % 4 || address - s->start + 4 > s->bytes.size()) return std::nullopt;
  const uint8_t *b = &s->bytes[address - s->start];
  return b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24;
}

std::string LegacyRoad::routine_of(uint32_t address) const {
  std::string name = "?";
  for (const ElfSymbol &f : functions_) {
    uint32_t start = f.value & ~1u;
    if (start > address) break;
    if (address < start + std::max<uint32_t>(f.size, 4) || name == "?") name = f.name;
  }
  return name;
}

void LegacyRoad::report(uint32_t address, uint32_t word, const std::string &what) {
  found_.push_back({address, word, routine_of(address), what});
}

// Follows one path from `address` until it leaves unconditionally, meets
// data or code already seen, or goes where only HYP mode goes.
void LegacyRoad::walk(uint32_t address) {
  uint32_t psr_registers = 0, mode_registers = 0;  // holding a PSR, its mode field
  bool zero_means_hyp = false;
  for (;; address += 4) {
    if (visited_.count(address)) return;
    const CodeSection *section = section_of(address);
    if (!section) {
      report(address, 0, "branch outside the code");
      return;
    }
    auto kind = section->mapping.upper_bound(address);
    char mapping = kind == section->mapping.begin() ? 'a' : std::prev(kind)->second;
    if (mapping == 'd') return;
    visited_.insert(address);
    auto word = word_at(address);
    if (mapping == 't' || !word) {
      report(address, word.value_or(0), "Thumb code");
      return;
    }
    uint32_t w = *word, cond = condition_of(w);
    bool only_in_hyp = zero_means_hyp && cond == COND_EQ;
    bool leaves_hyp_behind = zero_means_hyp && cond == COND_NE;
    ControlFlow flow = control_flow(w, address);

    if (!only_in_hyp) {
      if (auto newer = newer_than_armv4(w)) report(address, w, *newer);
      if (flow.branch_target) pending_.push_back(*flow.branch_target);
      if (flow.jump_table)
        for (uint32_t entry = address + 8;; entry += 4) {
          auto e = word_at(entry);
          if (!e || condition_of(*e) != COND_AL) break;
          ControlFlow case_flow = control_flow(*e, entry);
          if (!case_flow.branch_target || case_flow.link) break;
          pending_.push_back(*case_flow.branch_target);
        }
    }
    bool jumps = (flow.branch_target && !flow.link) || flow.writes_pc;
    if (jumps && !flow.conditional) return;
    if (jumps && leaves_hyp_behind) return;  // what follows runs in HYP mode only

    // The mode guard's facts, as this instruction leaves them.
    uint32_t rn = (w >> 16) & 0xf, rd = (w >> 12) & 0xf;
    bool mode_field = (w & 0x0fe00fff) == 0x0200001f && (psr_registers & (1u << rn));
    bool hyp_compare = ((w & 0x0ff0ffff) == 0x0330001a || (w & 0x0ff0ffff) == 0x0350001a) &&
                       (mode_registers & (1u << rn));
    if (flow.link) {
      psr_registers = mode_registers = 0;
      zero_means_hyp = false;
      continue;
    }
    uint32_t written = registers_written(w);
    psr_registers &= ~written;
    mode_registers &= ~written;
    if (sets_flags(w)) zero_means_hyp = false;
    if ((w & 0x0fbf0fff) == 0x010f0000 && cond == COND_AL) psr_registers |= 1u << rd;
    if (mode_field && cond == COND_AL) mode_registers |= 1u << rd;
    if (hyp_compare && cond == COND_AL) zero_means_hyp = true;
  }
}

// The processor table's rows that an ARMv4 core can match: every row but
// those whose mask fixes the architecture field to ARMv5 or later, once
// earlier rows have caught both older ID formats.
void LegacyRoad::queue_table_slots() {
  std::optional<uint32_t> table;
  uint32_t size = 0;
  for (const ElfSymbol &sym : image_.symbols())
    if (sym.name == "processor_cache_table") table = sym.value, size = sym.size;
  if (!table) return;
  bool arm_pre_arm7_caught = false, arm7_format_caught = false;
  for (uint32_t row = *table; row + CACHE_ROW_SIZE <= *table + size; row += CACHE_ROW_SIZE) {
    auto id = word_at(row), mask = word_at(row + 4);
    if (!id || !mask) throw std::runtime_error("processor_cache_table lies outside the code");
    bool fixes_architecture = (*mask & 0xf0000) == 0xf0000 && ((*id >> 16) & 0xf) >= 3;
    bool armv5_or_later = fixes_architecture && arm_pre_arm7_caught && arm7_format_caught;
    if (!armv5_or_later)
      for (uint32_t slot = row + CACHE_FIRST_SLOT; slot < row + CACHE_ROW_SIZE; slot += 4)
        pending_.push_back(slot);
    arm_pre_arm7_caught |= (*mask & ~0xff00f000u) == 0 && ((*id ^ 0x41000000u) & *mask) == 0;
    arm7_format_caught |= (*mask & ~0x0000f000u) == 0 && ((*id ^ 0x00007000u) & *mask) == 0;
  }
}

// Functions whose address reached code takes. The link check admits no
// absolute address outside the global offset table, so a function pointer
// can only come from such a load in code.
bool LegacyRoad::queue_address_taken_functions() {
  bool queued = false;
  for (const ElfRelocation &r : image_.relocations()) {
    if (branch_relocations.count(r.type)) continue;
    const ElfSection &target = image_.sections().at(r.target_section);
    if (!(target.flags & SHF_ALLOC_FLAG)) continue;
    auto function = function_by_name_.find(r.symbol);
    if (function == function_by_name_.end() || visited_.count(function->second)) continue;
    for (const ElfSymbol &f : functions_) {
      uint32_t start = f.value & ~1u;
      bool holds = r.offset >= start && r.offset < start + f.size;
      if (!holds) continue;
      auto first = visited_.lower_bound(start);
      if (first != visited_.end() && *first < start + f.size) {
        pending_.push_back(function->second);
        queued = true;
      }
      break;
    }
  }
  return queued;
}

std::vector<NewerInstruction> LegacyRoad::check() {
  auto entry = image_.symbol_value("legacy_entry");
  if (!entry) throw std::runtime_error("the image has no legacy_entry");
  if (auto header = image_.symbol_value("image_header")) pending_.push_back(*header);
  pending_.push_back(*entry);
  queue_table_slots();
  do {
    while (!pending_.empty()) {
      uint32_t next = pending_.back();
      pending_.pop_back();
      walk(next);
    }
  } while (queue_address_taken_functions());
  std::sort(found_.begin(), found_.end(),
            [](const NewerInstruction &a, const NewerInstruction &b) { return a.address < b.address; });
  return found_;
}

}  // namespace

std::vector<NewerInstruction> newer_instructions_on_legacy_road(const Elf32File &image) {
  return LegacyRoad(image).check();
}
