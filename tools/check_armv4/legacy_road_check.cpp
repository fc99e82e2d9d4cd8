#include "tools/check_armv4/legacy_road_check.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>

#include "tools/check_armv4/armv4_instructions.h"
#include "tools/check_armv4/road_state.h"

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

// A register as an instruction at `address` reads it: the PC is the address
// of the instruction two further on.
Value register_value(const PathState &state, unsigned r, uint32_t address) {
  if (r == 15) return {Known::NUMBER, true, address + 8, address + 8};
  return state.registers[r];
}

class LegacyRoad {
 public:
  explicit LegacyRoad(const Elf32File &image);
  std::vector<NewerInstruction> check();

 private:
  const Elf32File &image_;
  std::vector<CodeSection> code_;
  std::vector<ElfSymbol> functions_;  // by address
  std::map<std::string, uint32_t> function_by_name_;
  std::set<uint32_t> read_as_armv4_;       // every instruction read so far
  std::map<uint32_t, PathState> state_at_;  // and what held there
  std::set<uint32_t> reported_;
  std::set<uint32_t> pointed_to_;  // functions queued for a relocation that takes their address
  std::vector<std::pair<uint32_t, PathState>> pending_;
  std::vector<NewerInstruction> found_;
  bool table_slots_queued_ = false;

  const CodeSection *section_of(uint32_t address) const;
  char mapping_at(const CodeSection &section, uint32_t address) const;
  bool is_arm_code(uint32_t address) const;
  bool is_data_in_code(uint32_t address) const;
  bool is_vector_table(uint32_t address) const;
  std::optional<uint32_t> word_at(uint32_t address) const;
  std::optional<std::pair<uint32_t, uint32_t>> symbol_holding(const std::string &name) const;
  std::string routine_of(uint32_t address) const;
  void report(uint32_t address, uint32_t word, const std::string &what);
  void queue(uint32_t address, const PathState &state = {}) { pending_.push_back({address, state}); }
  bool is_routine_start(uint32_t address) const;
  void walk(uint32_t address, PathState state);
  void follow_pc_write(uint32_t address, uint32_t word, const PathState &state);
  void follow_register(uint32_t address, uint32_t word, const Value &value);
  void follow_table(uint32_t address, uint32_t word, uint32_t table, std::optional<uint32_t> base);
  Value value_after(uint32_t address, uint32_t word, const PathState &state) const;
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

char LegacyRoad::mapping_at(const CodeSection &section, uint32_t address) const {
  auto kind = section.mapping.upper_bound(address);
  return kind == section.mapping.begin() ? 'a' : std::prev(kind)->second;
}

bool LegacyRoad::is_arm_code(uint32_t address) const {
  const CodeSection *s = section_of(address);
  return s && address % 4 == 0 && mapping_at(*s, address) == 'a';
}

bool LegacyRoad::is_data_in_code(uint32_t address) const {
  const CodeSection *s = section_of(address);
  return s && mapping_at(*s, address) == 'd';
}

// Eight branches at a 32-byte boundary: a table of exception vectors, entered
// by exceptions only. The program installs such tables for HYP mode alone.
bool LegacyRoad::is_vector_table(uint32_t address) const {
  if (address % 32) return false;
  for (uint32_t slot = address; slot < address + 32; slot += 4) {
    auto w = word_at(slot);
    if (!w || !is_arm_code(slot) || condition_of(*w) != COND_AL) return false;
    ControlFlow flow = control_flow(*w, slot);
    if (!flow.branch_target || flow.link) return false;
  }
  return true;
}

std::optional<uint32_t> LegacyRoad::word_at(uint32_t address) const {
  const CodeSection *s = section_of(address);
  if (!s || address % 4 || address - s->start + 4 > s->bytes.size()) return std::nullopt;
  const uint8_t *b = &s->bytes[address - s->start];
  return b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24;
}

std::optional<std::pair<uint32_t, uint32_t>> LegacyRoad::symbol_holding(
    const std::string &name) const {
  for (const ElfSymbol &sym : image_.symbols())
    if (sym.name == name) return std::make_pair(sym.value, sym.size);
  return std::nullopt;
}

bool LegacyRoad::is_routine_start(uint32_t address) const {
  return is_arm_code(address) && std::any_of(functions_.begin(), functions_.end(),
                                             [&](const ElfSymbol &f) { return f.value == address; });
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
  if (reported_.insert(address).second) found_.push_back({address, word, routine_of(address), what});
}

// The value a data-processing or load instruction leaves in its destination.
Value LegacyRoad::value_after(uint32_t address, uint32_t w, const PathState &state) const {
  auto read = [&](unsigned r) { return register_value(state, r, address); };
  if (auto t = single_transfer(w)) {
    Value base = read(t->rn);
    if (t->rn == 15 && t->offset && t->word)  // a literal of the code
      if (auto literal = word_at(address + 8 + uint32_t(*t->offset)))
        return {Known::NUMBER, false, *literal};
    if (base.known == Known::NUMBER && base.relative && is_data_in_code(base.number))
      return {Known::TABLE_ENTRY, false, base.number, MIXED_ORIGIN};
    return {};
  }
  auto dp = data_processing(w);
  if (!dp) return {};
  Value first = read(dp->rn), second;
  if (dp->immediate)
    second = {Known::NUMBER, false, *dp->immediate};
  else if (dp->operand_is_plain_register())
    second = read(dp->rm);
  else if (read(dp->rm).is_address())
    second = computed_from(read(dp->rm));
  if (dp->opcode == DP_MOV) return second;
  bool both_known = first.known == Known::NUMBER && second.known == Known::NUMBER;
  if (both_known) {
    uint32_t a = first.number, b = second.number, result;
    switch (dp->opcode) {
      case DP_AND: result = a & b; break;
      case DP_EOR: result = a ^ b; break;
      case DP_SUB: result = a - b; break;
      case DP_ADD: result = a + b; break;
      case DP_ORR: result = a | b; break;
      case DP_BIC: result = a & ~b; break;
      default: return join(first, second);
    }
    if (first.relative && second.relative) return {Known::COMPUTED, false, 0, MIXED_ORIGIN};
    if (!first.relative && !second.relative) return {Known::NUMBER, false, result};
    bool from_pc = dp->rn == 15 || (!dp->immediate && dp->rm == 15);
    return {Known::NUMBER, true, result, from_pc ? result : (first.relative ? first : second).origin};
  }
  if (first.is_address() && second.is_address()) return {Known::COMPUTED, false, 0, MIXED_ORIGIN};
  if (dp->opcode == DP_ADD && dp->operand_is_plain_register())
    for (const Value &v : {first, second})
      if (v.known == Known::NUMBER && v.relative && is_routine_start(v.number))
        return {Known::MOVED, false, 0, v.number};
  if (first.is_address() || second.is_address())
    return computed_from(first.is_address() ? first : second);
  return {};
}

// Follows one way from `address` until it leaves unconditionally, meets
// data, or comes to an instruction where nothing it knows is new. What runs
// only in HYP mode is not read, and not marked as read.
void LegacyRoad::walk(uint32_t address, PathState state) {
  for (;; address += 4) {
    const CodeSection *section = section_of(address);
    if (!section) {
      report(address, 0, "branch outside the code");
      return;
    }
    char mapping = mapping_at(*section, address);
    if (mapping == 'd') return;
    auto word = word_at(address);
    if (mapping == 't' || !word) {
      report(address, word.value_or(0), "Thumb code");
      return;
    }
    uint32_t w = *word, cond = condition_of(w);
    if (state.zero_means_hyp && cond == COND_EQ) continue;  // executed in HYP mode only
    auto seen = state_at_.find(address);
    if (seen != state_at_.end()) {
      PathState joined = join(seen->second, state);
      if (joined == seen->second) return;
      state = seen->second = joined;
    } else {
      state_at_.emplace(address, state);
    }
    read_as_armv4_.insert(address);
    if (auto newer = newer_than_armv4(w)) report(address, w, *newer);

    // Taken NE after the mode test: on an ARMv4 core always.
    bool conditional = cond != COND_AL && !(state.zero_means_hyp && cond == COND_NE);
    ControlFlow flow = control_flow(w, address);
    if (flow.branch_target) queue(*flow.branch_target, flow.link ? PathState{} : state);
    if (flow.jump_table)
      for (uint32_t entry = address + 8;; entry += 4) {
        auto e = word_at(entry);
        if (!e || condition_of(*e) != COND_AL) break;
        ControlFlow case_flow = control_flow(*e, entry);
        if (!case_flow.branch_target || case_flow.link) break;
        queue(*case_flow.branch_target, state);
      }
    else if (flow.writes_pc)
      follow_pc_write(address, w, state);
    if (flow.link) {
      state = PathState{};  // what the callee leaves is not known
      continue;
    }
    bool jumps = flow.branch_target || flow.writes_pc;
    if (jumps && !conditional) return;

    // Register values, as this instruction leaves them. An address computed
    // relative to the PC that lands in ARM code is read as code.
    uint32_t written = registers_written(w) & 0x7fff;
    Value result = value_after(address, w, state);
    Value base_before = state.registers[(w >> 16) & 0xf];
    for (unsigned r = 0; r < 15; ++r)  // written only on some ways: what it held is not known
      if (written & (1u << r))
        state.registers[r] = cond == COND_AL ? Value{} : join(state.registers[r], Value{});
    unsigned group = (w >> 25) & 7;
    bool base_moves = group >= 2 && group <= 4 && (written & (1u << ((w >> 16) & 0xf)));
    if (base_moves && base_before.is_address())  // a walk through a table of the code
      state.registers[(w >> 16) & 0xf] = computed_from(base_before);
    auto settle = [&](unsigned r, const Value &v) {
      state.registers[r] = cond == COND_AL ? v : join(state.registers[r], v);
    };
    if (auto dp = data_processing(w); dp && dp->rd != 15) {
      settle(dp->rd, result);
      bool from_pc = dp->rn == 15 || (!dp->immediate && dp->rm == 15);
      bool code_address = from_pc && result.known == Known::NUMBER && is_arm_code(result.number);
      if (code_address && !is_vector_table(result.number)) queue(result.number);
    } else if (auto t = single_transfer(w); t && t->load && t->rd != 15) {
      settle(t->rd, result);
    }

    // The mode guard's facts.
    uint32_t rn = (w >> 16) & 0xf, rd = (w >> 12) & 0xf;
    bool mode_field = (w & 0x0fe00fff) == 0x0200001f && (state.psr_registers & (1u << rn));
    bool hyp_compare = ((w & 0x0ff0ffff) == 0x0330001a || (w & 0x0ff0ffff) == 0x0350001a) &&
                       (state.mode_registers & (1u << rn));
    state.psr_registers &= ~written;
    state.mode_registers &= ~written;
    if (sets_flags(w)) state.zero_means_hyp = false;
    if ((w & 0x0fbf0fff) == 0x010f0000 && cond == COND_AL) state.psr_registers |= 1u << rd;
    if (mode_field && cond == COND_AL) state.mode_registers |= 1u << rd;
    if (hyp_compare && cond == COND_AL) state.zero_means_hyp = true;
  }
}

// A write of the PC other than a branch with an offset.
void LegacyRoad::follow_pc_write(uint32_t address, uint32_t w, const PathState &state) {
  auto read = [&](unsigned r) { return register_value(state, r, address); };
  if ((w & 0x0ffffff0) == 0x012fff10 || (w & 0x0ffffff0) == 0x012fff30)  // bx, blx
    return follow_register(address, w, read(w & 0xf));
  if (auto t = single_transfer(w)) {
    Value base = read(t->rn);
    if (t->rn == 15 && t->offset) return follow_register(address, w, value_after(address, w, state));
    if (base.known == Known::NOTHING) return;  // a pointer or a return address from memory
    if (base.known == Known::NUMBER && base.relative && is_data_in_code(base.number))
      return follow_table(address, w, base.number, std::nullopt);
    return report(address, w, "computed branch the check cannot follow");
  }
  auto dp = data_processing(w);
  if (!dp) return;  // ldm, eret: a return
  Value first = read(dp->rn);
  if (dp->opcode == DP_MOV) {
    if (dp->operand_is_plain_register()) return follow_register(address, w, read(dp->rm));
  } else if (dp->operand_is_zero() && (dp->opcode == DP_ADD || dp->opcode == DP_SUB ||
                                       dp->opcode == DP_ORR || dp->opcode == DP_EOR)) {
    return follow_register(address, w, first);
  } else if (dp->opcode == DP_ADD && dp->operand_is_plain_register()) {
    Value second = read(dp->rm);
    if (first.known == Known::TABLE_ENTRY) std::swap(first, second);
    auto table = symbol_holding("processor_cache_table");
    bool into_table = first.is_address() && first.known != Known::TABLE_ENTRY &&
                      first.origin != MIXED_ORIGIN && table &&
                      first.origin - table->first < table->second;
    if (into_table) return queue_table_slots();
    bool base_known = first.known == Known::NUMBER && first.relative;
    if (base_known && second.known == Known::TABLE_ENTRY)
      return follow_table(address, w, second.number, first.number);
    if (base_known && second.known == Known::NUMBER)
      return follow_register(address, w, {Known::NUMBER, true, first.number + second.number});
    if (Value moved = value_after(address, w, state); moved.known == Known::MOVED)
      return follow_register(address, w, moved);
  }
  report(address, w, "computed branch the check cannot follow");
}

// A jump to a register's value. One the walk did not compute is an address
// the program took elsewhere (a return point, a PC-relative address, an
// address-taking relocation), all of which are read where they are taken.
void LegacyRoad::follow_register(uint32_t address, uint32_t w, const Value &value) {
  switch (value.known) {
    case Known::NOTHING:
      return;
    case Known::COMPUTED:
      return report(address, w, "computed branch the check cannot follow");
    case Known::TABLE_ENTRY:
      return follow_table(address, w, value.number, std::nullopt);
    case Known::MOVED:
      return queue(value.origin);
    case Known::NUMBER:
      if (is_arm_code(value.number)) return queue(value.number);
      if (section_of(value.number)) return report(address, w, "jump into data in the code");
      return;  // out of the image: the kernel's entry
  }
}

// A jump through a table in a data run of the code: to each word
// (addresses) or to the base plus each word (offsets), as far as the run
// goes and the result is ARM code. A table with no such entry is not one
// the check understands.
void LegacyRoad::follow_table(uint32_t address, uint32_t w, uint32_t table,
                              std::optional<uint32_t> base) {
  bool any = false;
  for (uint32_t entry = table; is_data_in_code(entry); entry += 4) {
    auto e = word_at(entry);
    if (!e) break;
    uint32_t target = base ? *base + *e : *e;
    if (is_arm_code(target)) queue(target), any = true;
  }
  if (!any) report(address, w, "computed branch the check cannot follow");
}

// The processor table's rows that an ARMv4 core can match: every row but
// those whose mask fixes the architecture field to ARMv5 or later, once
// earlier rows have caught both older ID formats.
void LegacyRoad::queue_table_slots() {
  if (table_slots_queued_) return;
  table_slots_queued_ = true;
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
        queue(slot);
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
    if (function == function_by_name_.end() || pointed_to_.count(function->second)) continue;
    for (const ElfSymbol &f : functions_) {
      uint32_t start = f.value & ~1u;
      bool holds = r.offset >= start && r.offset < start + f.size;
      if (!holds) continue;
      auto first = read_as_armv4_.lower_bound(start);
      if (first != read_as_armv4_.end() && *first < start + f.size) {
        pointed_to_.insert(function->second);
        queue(function->second);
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
  if (auto header = image_.symbol_value("image_header")) queue(*header);
  queue(*entry);
  do {
    while (!pending_.empty()) {
      auto [next, state] = pending_.back();
      pending_.pop_back();
      walk(next, state);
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
