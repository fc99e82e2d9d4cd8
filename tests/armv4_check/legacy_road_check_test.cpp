// The ARMv4 check on the fixture road: it names exactly the routines that
// the road reaches with a newer instruction, whichever way it reaches them
// (calls through registers, adr, offset tables, a second way past the mode
// test), none of those behind the HYP-mode guard, behind processor-table
// rows of newer cores, or off the road, and the branch it cannot follow.
#include <gtest/gtest.h>

#include <map>

#include "tools/check_armv4/armv4_instructions.h"
#include "tools/check_armv4/legacy_road_check.h"

namespace {

Elf32File fixture(const std::string &name) { return Elf32File(std::string(FIXTURE_DIR) + "/" + name); }

std::map<std::string, std::string> found_by_routine(const std::string &name) {
  std::map<std::string, std::string> by_routine;
  for (const NewerInstruction &n : newer_instructions_on_legacy_road(fixture(name)))
    by_routine[n.routine] += n.what;
  return by_routine;
}

TEST(Armv4LegacyRoadCheck, NamesEveryReachedNewerInstruction) {
  auto found = found_by_routine("road_newer.elf");
  const std::map<std::string, std::string> expected_kind = {
      {"newer_fallen_into", "clz"},
      {"newer_called", "bx"},
      {"newer_switch_case", "ldrd or strd"},
      {"newer_pointed_to", "exclusive"},
      {"newer_for_an_armv4_row", "unconditional"},
      {"newer_thumb_entry", "Thumb"},
      {"newer_after_a_register_call", "clz"},
      {"newer_after_a_loaded_call", "ldrd or strd"},
      {"newer_adr_target", "ldrd or strd"},
      {"newer_offset_case", "media"},
      {"newer_address_case", "smc"},
      {"newer_after_the_hyp_test", "clz"},
      {"newer_vfp", "VFP"},
      {"unfollowed_computed_branch", "cannot follow"},
  };
  for (const auto &[routine, kind] : expected_kind) {
    EXPECT_TRUE(found.count(routine)) << routine;
    if (found.count(routine))
      EXPECT_NE(found[routine].find(kind), std::string::npos) << routine << ": " << found[routine];
  }
  for (const auto &[routine, what] : found)
    EXPECT_TRUE(expected_kind.count(routine)) << routine << ": " << what;
}

// The branch the check cannot follow is named by its own address.
TEST(Armv4LegacyRoadCheck, NamesTheBranchItCannotFollow) {
  Elf32File road = fixture("road_newer.elf");
  auto jump = road.symbol_value("unfollowed_jump");
  ASSERT_TRUE(jump);
  bool named = false;
  for (const NewerInstruction &n : newer_instructions_on_legacy_road(road))
    if (n.what.find("cannot follow") != std::string::npos) {
      EXPECT_EQ(n.address, *jump) << n.routine;
      named = true;
    }
  EXPECT_TRUE(named);
}

TEST(Armv4LegacyRoadCheck, PassesWhenNoNewerCodeIsReached) {
  auto found = found_by_routine("road_without_newer.elf");
  for (const auto &[routine, what] : found) ADD_FAILURE() << routine << ": " << what;
}

// Encodings at the edge between ARMv4 and later, one word each.
TEST(Armv4Instructions, ClassifiesTheEncodings) {
  struct Case {
    uint32_t word;
    bool newer;
    const char *text;
  } cases[] = {
      {0xe1a00000, false, "mov r0, r0"},       {0xe12fff1e, true, "bx lr"},
      {0xe12fff33, true, "blx r3"},            {0xe16f0f10, true, "clz r0, r0"},
      {0xe1c200f0, true, "strd r0, r1, [r2]"}, {0xe1c200d0, true, "ldrd r0, r1, [r2]"},
      {0xe1d200b0, false, "ldrh r0, [r2]"},    {0xe1d200f0, false, "ldrsh r0, [r2]"},
      {0xe1c200b0, false, "strh r0, [r2]"},    {0xe1020091, false, "swp r0, r1, [r2]"},
      {0xe1910f9f, true, "ldrex r0, [r1]"},    {0xe0810392, false, "umull r0, r1, r2, r3"},
      {0xe10f0000, false, "mrs r0, cpsr"},     {0xe129f000, false, "msr cpsr_fc, r0"},
      {0xe16ff000, false, "msr spsr_fsxc, r0"}, {0xe321f0d3, false, "msr cpsr_c, #0xd3"},
      {0xe320f000, true, "nop (hint)"},        {0xe3001234, true, "movw r1, #0x234"},
      {0xf57ff04f, true, "dsb sy"},            {0xf57ff06f, true, "isb sy"},
      {0xf5d0f000, true, "pld [r0]"},          {0xe160006e, true, "eret"},
      {0xe1400070, true, "hvc #0"},            {0xe12ef301, true, "msr elr_hyp, r1"},
      {0xee070f9a, false, "mcr p15, 0, r0, c7, c10, 4"},
      {0xec410f1e, true, "mcrr p15, 0, r0, r1, c14"},
      {0xe6bf0f30, true, "rev r0, r0"},        {0xef123456, false, "svc 0x123456"},
      {0xee300a20, true, "vadd.f32 s0, s0, s1"}, {0xee000a10, true, "vmov s0, r0"},
      {0xeef10a10, true, "vmrs r0, fpscr"},    {0xed900a00, true, "vldr s0, [r0]"},
      {0xec410b10, true, "vmov d0, r0, r1"},   {0xee000e10, false, "mcr p14, 0, r0, c0, c0, 0"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(newer_than_armv4(c.word).has_value(), c.newer) << c.text;
}

}  // namespace
