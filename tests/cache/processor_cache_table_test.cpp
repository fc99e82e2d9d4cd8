// The processor table as linked, against the table written down in
// expected_processor_table.cpp, and the dispatcher run on the host for MIDR
// values of every row, the edge cases of the matching order and the cores
// that QEMU models.
#include <gtest/gtest.h>

#include <set>

#include "tests/cache/expected_processor_table.h"
#include "tests/cache/processor_model.h"
#include "tests/cache/routine_image.h"
#include "tools/elf/elf32_file.h"

namespace {

constexpr uint32_t RETURN_INSTRUCTION = 0xe1a0f00e;  // mov pc, lr
constexpr unsigned ROW_BYTES = 20;
const char *const OPERATIONS[] = {"enable", "disable", "clean"};

// What an executed slot does: "none" for a plain return, else the routine
// its branch reaches.
std::string slot_routine(const RoutineImage &image, uint32_t slot_address) {
  uint32_t insn = image.word(slot_address);
  if (insn == RETURN_INSTRUCTION) return "none";
  if ((insn & 0xff000000) != 0xea000000) return "instruction " + std::to_string(insn);
  uint32_t target = slot_address + 8 + uint32_t(int32_t(insn << 8) >> 6);
  auto it = image.names.find(target);
  return it == image.names.end() ? "an address without a routine" : it->second;
}

struct LinkedRow {
  uint32_t id, mask;
  std::string routine[3];
};

std::vector<LinkedRow> linked_table() {
  const RoutineImage &image = cache_routines();
  uint32_t table = image.address("processor_cache_table");
  std::vector<LinkedRow> rows;
  for (unsigned i = 0; i < expected_processor_table().size(); ++i) {
    uint32_t row = table + i * ROW_BYTES;
    LinkedRow linked{image.word(row), image.word(row + 4), {}};
    for (unsigned op = 0; op < 3; ++op) linked.routine[op] = slot_routine(image, row + 8 + 4 * op);
    rows.push_back(linked);
  }
  return rows;
}

TEST(ProcessorCacheTable, HoldsEveryRowInOrder) {
  const auto &expected = expected_processor_table();
  ASSERT_EQ(expected.size(), 19u);
  std::vector<LinkedRow> linked = linked_table();
  for (unsigned i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i));
    EXPECT_EQ(linked[i].id, expected[i].id);
    EXPECT_EQ(linked[i].mask, expected[i].mask);
    EXPECT_EQ(linked[i].routine[0], expected[i].enable);
    EXPECT_EQ(linked[i].routine[1], expected[i].disable);
    EXPECT_EQ(linked[i].routine[2], expected[i].clean);
  }
  // Right after the dispatcher, and nothing but the 19 rows.
  const RoutineImage &image = cache_routines();
  uint32_t table = image.address("processor_cache_table");
  auto next = image.names.upper_bound(table);
  EXPECT_TRUE(next == image.names.end() || next->first >= table + 19 * ROW_BYTES);
  EXPECT_EQ(image.section_of.at("processor_cache_table"), ".text.boot.3_cache_dispatch");
  EXPECT_EQ(image.section_of.at("cache_op_dispatch"), ".text.boot.3_cache_dispatch");
  EXPECT_LT(image.address("cache_op_dispatch"), table);
}

struct MidrCase {
  uint32_t midr;
  unsigned row;
  const char *what;
};

const MidrCase MIDR_CASES[] = {
    // one for each row
    {0x41000560, 0, "Arm pre-ARM7 ID format"},
    {0x41007100, 1, "ARM7 format part 0x710"},
    {0x41807200, 2, "ARM720 (bit 23 set); row 6 would match too"},
    {0x41807400, 3, "ARM740T"},
    {0x41049400, 4, "ARM940T"},
    {0x41069260, 5, "ARM926 r0; row 15 would give the same operations"},
    {0x41007300, 6, "ARM7 format, part beyond rows 1 to 3"},
    {0x4401a110, 7, "SA-110"},
    {0x6901b110, 8, "SA-1110 r0"},
    {0x56056900, 9, "Marvell part 0x690; rows 11 and 14 match too"},
    {0x56158040, 10, "Marvell variant 1 part 0x804"},
    {0x56456310, 11, "Marvell variant 4 part 0x631"},
    {0x66015261, 12, "Faraday FA526"},
    {0x54029252, 13, "TI925T"},
    {0x69052d00, 14, "PXA255"},
    {0x4106a262, 15, "ARM1026"},
    {0x4107b362, 16, "ARM1136 r0"},
    {0x410fc090, 17, "Cortex-A9"},
    {0x12345678, 18, "unknown implementer, architecture 4, bits 15:12 = 5"},
    // the order of the rows at work
    {0x41807210, 2, "ARM720 revision bits differ"},
    {0x41007000, 1, "ARM7 format part 0x700"},
    {0x4100711f, 1, "ARM7 format part 0x71f"},
    {0x41007200, 6, "ARM7 format part 0x720 without bit 23"},
    {0x56056980, 9, "Marvell part 0x698"},
    {0x56056a00, 11, "Marvell part 0x6a0"},
    {0x41069265, 5, "ARM926 revision 5"},
    {0x41049260, 18, "part 0x926 with architecture 4 is not ARM926"},
    {0x4401a11b, 7, "SA-1100"},
    {0x4401a120, 18, "DEC part 0xa12"},
    {0x6901b119, 8, "SA-1110 revision 9"},
    {0x6901b121, 18, "Intel part 0xb12"},
    {0x66015260, 18, "Faraday revision bit 0 clear"},
    {0x660f5261, 12, "Faraday: only bit 16 of the architecture counts"},
    {0x4117b363, 16, "ARM1136 r1"},
    {0x4107c362, 18, "architecture 7 outside parts 0xb00-0xbff"},
    {0x410fb767, 17, "ARM1176: CPUID scheme"},
    {0x410fb022, 17, "ARM11 MPCore: CPUID scheme"},
    {0x410fc075, 17, "Cortex-A7"},
    {0x410fc080, 17, "Cortex-A8"},
    {0x414fc0f0, 17, "Cortex-A15"},
    {0x411fc153, 17, "Cortex-R5"},
    {0x510f2d30, 17, "another implementer, CPUID scheme"},
    {0x690fa000, 17, "CPUID scheme with bits 15:12 = 0xa, implementer 0x69"},
    {0x410f0000, 0, "Arm with bits 15:12 = 0 wins over the CPUID row"},
    {0x000f7000, 6, "bits 15:12 = 7 wins over the CPUID row"},
    {0x41059461, 4, "ARM946"},
    {0x69054110, 14, "PXA270"},
    {0x00030000, 18, "architecture 3, no implementer"},
    {0xff04ffff, 18, "architecture 4, every other bit set"},
};

// The dispatcher itself, run with the MIDR of each case: which routine it
// enters for each operation.
std::string routine_run_by(uint32_t midr, const std::set<uint32_t> &routines,
                           const std::string &entry_point) {
  const RoutineImage &image = cache_routines();
  ArmInterpreter core = image.interpreter();
  ProcessorModel model;
  model.midr = midr;
  model.id_mmfr0 = 3;
  model.id_isar4 = 0x10000;
  Cp15State cp15(model);
  cp15.attach(core);
  core.watched.assign(routines.begin(), routines.end());
  core.r[4] = 0x80008000;
  core.r[0] = 0x80008000;
  core.r[1] = 0x80010000;
  core.call(image.address(entry_point));
  if (core.routines_entered.empty()) return "none";
  return image.names.at(core.routines_entered.front());
}

TEST(ProcessorCacheTable, EachMidrReachesItsRowFirstMatchWinning) {
  const auto &expected = expected_processor_table();
  std::vector<LinkedRow> linked = linked_table();
  std::set<unsigned> rows_seen;
  std::set<uint32_t> routines;
  for (const auto &row : expected)
    for (const std::string &name : {row.enable, row.disable, row.clean})
      if (name != "none") routines.insert(cache_routines().address(name));
  const char *const entry_points[] = {"caches_enable", "caches_disable", "caches_clean_range"};

  for (const MidrCase &c : MIDR_CASES) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(expected_row_for(c.midr), c.row) << "the case itself is wrong";
    unsigned first = 0;
    while (first < linked.size() && ((linked[first].id ^ c.midr) & linked[first].mask)) ++first;
    EXPECT_EQ(first, c.row) << std::hex << c.midr;
    rows_seen.insert(c.row);
    const std::string wanted[] = {expected[c.row].enable, expected[c.row].disable,
                                  expected[c.row].clean};
    for (unsigned op = 0; op < 3; ++op)
      EXPECT_EQ(routine_run_by(c.midr, routines, entry_points[op]), wanted[op])
          << OPERATIONS[op] << " for MIDR " << std::hex << c.midr;
  }
  EXPECT_EQ(rows_seen.size(), expected.size());
}

// A slot without an operation changes nothing but what the dispatch itself
// uses; the dispatch writes no memory.
TEST(ProcessorCacheTable, RowWithoutOperationsReturnsAtOnce) {
  const RoutineImage &image = cache_routines();
  for (const char *entry : {"caches_enable", "caches_disable", "caches_clean_range"}) {
    SCOPED_TRACE(entry);
    ArmInterpreter core = image.interpreter();
    ProcessorModel model;
    model.midr = 0x12345678;  // row 18
    Cp15State cp15(model);
    cp15.attach(core);
    for (unsigned reg = 0; reg < 14; ++reg) core.r[reg] = register_marker(reg);
    core.call(image.address(entry));
    ASSERT_EQ(core.cp15_trace.size(), 1u);
    EXPECT_EQ(core.cp15_trace[0].text(), "read c0,c0,0");
    EXPECT_EQ(core.store_count, 0u);
    for (unsigned reg : {0u, 4u, 5u, 6u, 7u, 8u, 10u, 13u}) EXPECT_EQ(core.r[reg], register_marker(reg));
    EXPECT_EQ(core.r[9], 0x12345678u);
    EXPECT_LT(core.steps, 19u * 6 + 8);  // at most 19 comparisons
  }
}

// Everything here runs before and after the address fix-up: no absolute
// address may need relocating.
TEST(ProcessorCacheTable, CodeHoldsNoAbsoluteAddresses) {
  std::string objects = CACHE_OBJECTS;
  size_t start = 0;
  unsigned checked = 0;
  while (start <= objects.size()) {
    size_t end = objects.find(':', start);
    if (end == std::string::npos) end = objects.size();
    Elf32File object(objects.substr(start, end - start));
    for (const ElfRelocation &rel : object.relocations()) {
      const std::string &target = object.sections()[rel.target_section].name;
      if (target.rfind(".text", 0) != 0) continue;
      ++checked;
      EXPECT_NE(rel.type, R_ARM_ABS32) << target << " refers to " << rel.symbol;
    }
    start = end + 1;
  }
  EXPECT_GT(checked, 0u);  // the branches of the table, at least
}

}  // namespace
