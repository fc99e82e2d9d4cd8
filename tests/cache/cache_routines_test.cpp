// Each cache and MMU routine run on the host against a model of the
// processor's CP15: the coprocessor operations in order, the memory it
// touches and the registers it leaves. QEMU performs these operations as
// no-ops, so this is where their order and operands are seen.
#include <gtest/gtest.h>

#include <set>

#include "tests/cache/processor_model.h"
#include "tests/cache/routine_image.h"

namespace {

constexpr uint32_t PSR_MODE_SVC = 0x13, PSR_MODE_HYP = 0x1a;

// The values are positional. The seventh is the control register's starting value, 0x00c50078
// here, which the enable test expects to become 0x00c5507d.
ProcessorModel cortex_a15() {
  ProcessorModel m{"cortex-a15", 0x414fc0f0, 0x8444c004, 0x10201105, 0x20000000, 0x10011142,
                   0x00c50078, 0, 0};
  return m;
}
ProcessorModel arm11mpcore() {  // CPUID scheme on ARMv6: no barrier instructions
  ProcessorModel m{"arm11mpcore", 0x410fb022, 0x1d192992, 0x01100103, 0x10020302, 0x00000141,
                   0x00000000, 0, 0};
  return m;
}
ProcessorModel cortex_r5() {  // CPUID scheme without a VMSA
  ProcessorModel m{"cortex-r5", 0x411fc153, 0x8003c003, 0x00210030, 0x00000000, 0x00010142,
                   0x00000000, 0, 0};
  return m;
}
ProcessorModel arm926() {
  ProcessorModel m{"arm926", 0x41069265, 0x1dd20d2, 0, 0, 0, 0x00090078, 0, 3};
  return m;
}
ProcessorModel without_ctr(uint32_t midr) {
  ProcessorModel m;
  m.name = "no cache type register";
  m.midr = midr;
  // The base from which expected control values follow: turning on bits 0, 2, 3 and 12 makes 0x70
  // into 0x107d.
  m.sctlr = 0x70;
  return m;
}

struct RoutineRun {
  ArmInterpreter core;
  Cp15State cp15;
  std::vector<std::string> ops;
};

// Handed to the routines in r4. The enable tests expect the page directory 16 KiB below it, at
// 0x80004000.
constexpr uint32_t KERNEL = 0x80008000;

// Runs `routine` from the code loaded at `base` (the code is position
// independent), with r0-r12 holding markers unless set in `regs`.
RoutineRun run_routine(const std::string &routine, const ProcessorModel &model,
                std::map<unsigned, uint32_t> regs = {}, uint32_t base = 0,
                uint32_t mode = PSR_MODE_SVC) {
  const RoutineImage &image = cache_routines();
  // Unsigned, so a load address below the image's own base works by wrapping; 0 keeps the image's
  // own base.
  uint32_t shift = base ? base - image.base : 0;
  RoutineRun run{ArmInterpreter(image.base + shift, image.code), Cp15State(model), {}};
  run.cp15.attach(run.core);
  for (unsigned reg = 0; reg < 13; ++reg) run.core.r[reg] = register_marker(reg);
  run.core.r[4] = KERNEL;
  run.core.r[9] = model.midr;
  run.core.r[13] = 0x7fff0000;
  run.core.cpsr_mode = mode;
  // Applied last, so a caller can replace the preset r4, r9 or sp as well as the markers.
  for (auto [reg, value] : regs) run.core.r[reg] = value;
  run.core.call(image.address(routine) + shift, 5000000);
  for (const Cp15Access &a : run.core.cp15_trace) run.ops.push_back(a.text());
  return run;
}

std::string hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", value);
  return text;
}

// Registers the routine may not change, given what it may.
void expect_kept(const RoutineRun &run, std::set<unsigned> may_change, std::map<unsigned, uint32_t> regs = {}) {
  for (unsigned reg = 0; reg < 13; ++reg) {
    if (may_change.count(reg)) continue;
    // A register preset through the regs of run_routine() must be passed here again or listed in
    // may_change, since otherwise its default value is expected.
    uint32_t before = regs.count(reg) ? regs[reg] : reg == 4 ? KERNEL : register_marker(reg);
    if (reg == 9 && !regs.count(9)) continue;  // r9 carried MIDR in
    EXPECT_EQ(run.core.r[reg], before) << "r" << reg;
  }
  EXPECT_EQ(run.core.r[13], 0x7fff0000u) << "sp";
}

using Ops = std::vector<std::string>;

TEST(DisableRoutines, TurnOffInTheirFamilysOrderChangingOnlyR0) {
  struct Case {
    const char *routine;
    ProcessorModel model;
    Ops ops;
  } cases[] = {
      // the control register write's value is filled in below
      {"mmu_disable_v4", arm926(), {"read c1,c0,0", "", "c7,c7,0", "c8,c7,0"}},
      {"mmu_disable_v7", cortex_a15(),
       {"read c1,c0,0", "", "c8,c7,0", "c7,c5,6", "c7,c10,4", "c7,c5,4"}},
      {"mpu_disable_v4", without_ctr(0x41059461),
       {"read c1,c0,0", "", "c7,c10,4", "c7,c6,0", "c7,c5,0"}},
      {"mpu_disable_v3", without_ctr(0x41807400), {"read c1,c0,0", "", "c7,c0,0"}},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.routine);
    // Everything the routine should turn off starts on, so a bit left set shows up in the control
    // write. For arm926 0x00090078 becomes 0x0009107d, and clearing 0xd leaves 0x00091070.
    c.model.sctlr |= 0x100d;  // MMU, caches, write buffer and I on
    RoutineRun run = run_routine(c.routine, c.model);
    Ops expected = c.ops;
    // mmu_disable_v7 clears M and C only; the others also clear bit 3, the write buffer.
    uint32_t cleared = std::string(c.routine) == "mmu_disable_v7" ? 0x5 : 0xd;
    expected[1] = "c1,c0,0=" + hex(c.model.sctlr & ~cleared);
    EXPECT_EQ(run.ops, expected);
    EXPECT_TRUE(run.cp15.sctlr & 0x1000) << "the instruction cache stays on";
    EXPECT_EQ(run.core.store_count, 0u);
    expect_kept(run, {0});
  }
}

TEST(MpuEnable, Region7OverEverythingThenProtectionUnitOn) {
  RoutineRun v4 = run_routine("mpu_enable_v4", without_ctr(0x41059461));
  // Region 7 takes 0x3f, a size field of 31 (4 GiB) with the enable bit; 0x80 picks region 7 in
  // the registers with one bit per region and 0xc000 in those with two. The control write has to
  // follow, or accesses would be checked against regions not yet set up.
  EXPECT_EQ(v4.ops, (Ops{"c6,c7,0=0x0000003f", "c6,c7,1=0x0000003f", "c2,c0,0=0x00000080",
                         "c2,c0,1=0x00000080", "c3,c0,0=0x00000080", "c5,c0,1=0x0000c000",
                         "c5,c0,0=0x0000c000", "c7,c10,4", "c7,c5,0", "c7,c6,0", "read c1,c0,0",
                         "c1,c0,0=0x0000107d", "c7,c5,0", "c7,c6,0"}));
  expect_kept(v4, {0});
  RoutineRun v3 = run_routine("mpu_enable_v3", without_ctr(0x41807400));
  // This family has one register where v4 has a data and instruction pair, so each setting is
  // written once, and bit 12 stays clear in 0x7d.
  EXPECT_EQ(v3.ops, (Ops{"c6,c7,0=0x0000003f", "c2,c0,0=0x00000080", "c3,c0,0=0x00000080",
                         "c5,c0,0=0x0000c000", "c7,c0,0", "read c1,c0,0", "c1,c0,0=0x0000007d",
                         "c7,c0,0"}));
  expect_kept(v3, {0});
  EXPECT_EQ(v4.core.store_count + v3.core.store_count, 0u);
}

// The enable routines' own operations, with the page directory's 4098
// stores in front (checked entry by entry in identity_map_test.cpp).
TEST(MmuEnable, PreCpuidFamiliesSwitchOnThroughTheCommonStep) {
  const std::set<unsigned> may_change = {0, 1, 2, 3, 6, 9, 10, 12};
  const Ops v4_tail = {"read c1,c0,0", "c2,c0,0=0x80004000", "c3,c0,0=0xffffffff"};
  {
    RoutineRun run = run_routine("mmu_enable_v4", arm926());
    Ops expected = {"c7,c10,4", "c8,c7,0"};
    expected.insert(expected.end(), v4_tail.begin(), v4_tail.end());
    expected.insert(expected.end(), {"c1,c0,0=0x0009507d", "read c1,c0,0", "c8,c7,0"});
    EXPECT_EQ(run.ops, expected);
    EXPECT_EQ(run.core.store_count, 4098u);
    expect_kept(run, may_change);
  }
  {
    ProcessorModel arm1136{"arm1136", 0x4117b363, 0x1d192992, 0, 0, 0, 0x00050078, 0, 0};
    RoutineRun run = run_routine("mmu_enable_v6", arm1136);
    // This family writes the control register twice: bit 22 goes in first (0x00050078 to
    // 0x00450078), ahead of the cache and TLB operations, and the common step adds the rest.
    Ops expected = {"read c1,c0,0", "c1,c0,0=0x00450078", "c7,c10,4", "c8,c7,0"};
    expected.insert(expected.end(), v4_tail.begin(), v4_tail.end());
    expected.insert(expected.end(), {"c1,c0,0=0x0045507d", "read c1,c0,0", "c8,c7,0"});
    EXPECT_EQ(run.ops, expected);
    expect_kept(run, may_change);
  }
  {
    RoutineRun run = run_routine("mmu_enable_fa", without_ctr(0x66015261));
    Ops expected = {"c7,c7,0", "c7,c10,4", "c8,c7,0"};
    expected.insert(expected.end(), v4_tail.begin(), v4_tail.end());
    expected.insert(expected.end(), {"c1,c0,0=0x0000107d", "read c1,c0,0", "c8,c7,0"});
    EXPECT_EQ(run.ops, expected);
    expect_kept(run, may_change);
  }
}

TEST(MmuEnable, CpuidSchemeWithVmsa) {
  const std::set<unsigned> may_change = {0, 1, 2, 3, 6, 9, 10, 12};
  ProcessorModel a15 = cortex_a15();
  a15.ttbcr = 0x80000037;  // EAE, PD0, PD1 and N = 7 left by someone
  RoutineRun run = run_routine("mmu_enable_v7", a15);
  // CP15BEN (bit 5) is already set, so no control write precedes the first barrier. TTBCR goes
  // from 0x80000037 to 0x20: EAE, PD0 and N are cleared and only PD1 stays. The domain value ends
  // in 01 rather than the 11 of the older families, so domain 0 is a client whose access
  // permissions are checked.
  EXPECT_EQ(run.ops, (Ops{"read c1,c0,0", "read c0,c1,4", "c7,c10,4", "c8,c7,0", "read c1,c0,0",
                          "read c2,c0,2", "c2,c0,0=0x80004000", "c3,c0,0=0xfffffffd",
                          "c2,c0,2=0x00000020", "c7,c5,4", "c1,c0,0=0x00c5507d", "read c1,c0,0",
                          "c7,c5,4"}));
  EXPECT_EQ(run.core.store_count, 4098u);
  expect_kept(run, may_change);

  // CP15BEN clear: set it and synchronise with the ISB instruction.
  a15.sctlr = 0x10c5005a;  // TRE and A set too: both end up clear
  RoutineRun from_clear = run_routine("mmu_enable_v7", a15);
  // The bit goes in (0x5a to 0x7a) before the first CP15 barrier, because those operations are
  // undefined while CP15BEN is clear.
  Ops head(from_clear.ops.begin(), from_clear.ops.begin() + 4);
  EXPECT_EQ(head, (Ops{"read c1,c0,0", "c1,c0,0=0x10c5007a", "read c0,c2,4", "isb"}));
  // Third from the end, since a read-back and a c7,c5,4 follow the final control write.
  EXPECT_EQ(from_clear.ops[from_clear.ops.size() - 3], "c1,c0,0=0x00c5507d");
}

TEST(MmuEnable, ArmV6CoreOfTheCpuidSchemeGetsNoIsbInstruction) {
  RoutineRun run = run_routine("mmu_enable_v7", arm11mpcore());
  ASSERT_GE(run.ops.size(), 4u);
  // ID_ISAR4 (c0,c2,4) reports barrier instructions in bits 19-16: 0 in this model's 0x00000141, 1
  // in the 0x00010142 of cortex_r5(). With 0 the synchronisation uses the CP15 operation c7,c5,4
  // instead of ISB.
  EXPECT_EQ(Ops(run.ops.begin(), run.ops.begin() + 4),
            (Ops{"read c1,c0,0", "c1,c0,0=0x00000020", "read c0,c2,4", "c7,c5,4"}));
  for (const std::string &op : run.ops) EXPECT_NE(op, "isb");
  RoutineRun clean = run_routine("cache_clean_v7", arm11mpcore());
  for (const std::string &op : clean.ops) EXPECT_NE(op, "isb");
}

TEST(MmuEnable, CpuidSchemeWithoutVmsaTurnsOnCachesOnly) {
  RoutineRun run = run_routine("mmu_enable_v7", cortex_r5());
  // The low four bits of ID_MMFR0 (c0,c1,4) are 0 in 0x00210030, meaning no VMSA, so no TLB, table
  // base or domain operation appears, and bit 0 stays out of 0x0040503c.
  EXPECT_EQ(run.ops, (Ops{"read c1,c0,0", "c1,c0,0=0x00000020", "read c0,c2,4", "isb",
                          "read c0,c1,4", "c7,c10,4", "read c1,c0,0", "c7,c5,4",
                          "c1,c0,0=0x0040503c", "read c1,c0,0", "c7,c5,4"}));
  EXPECT_EQ(run.core.store_count, 0u) << "no page directory";
  EXPECT_FALSE(run.cp15.sctlr & 1) << "M stays clear";
}

TEST(CleanRoutines, CachesDeferredFlagLeavesTheDataCacheAlone) {
  // 0x80008001: bit 0 of r4 is free for a flag because the kernel address is aligned.
  const uint32_t flagged = KERNEL | 1;
  for (auto [routine, model] : std::vector<std::pair<const char *, ProcessorModel>>{
           {"cache_clean_v4", without_ctr(0x4401a11b)},
           {"cache_clean_v5tej", arm926()},
           {"cache_clean_fa", without_ctr(0x66015261)},
           {"cache_clean_mpu_v4", without_ctr(0x41059461)},
           {"cache_clean_v3", without_ctr(0x41807400)}}) {
    SCOPED_TRACE(routine);
    RoutineRun run = run_routine(routine, model, {{4, flagged}});
    EXPECT_TRUE(run.ops.empty());
    // cache_clean_v4 cleans by reading memory, which leaves no trace in ops, so the loads need
    // their own check.
    EXPECT_TRUE(run.core.loaded_addresses.empty());
  }
  // The v6 and v7 routines still invalidate the instruction cache and drain writes; what must be
  // absent is c7,c14, the data cache clean, even though v7 gets a range of 4 KiB.
  RoutineRun v6 = run_routine("cache_clean_v6", without_ctr(0x4117b363), {{4, flagged}});
  EXPECT_EQ(v6.ops, (Ops{"c7,c5,0", "c7,c10,4"}));
  RoutineRun v7 = run_routine("cache_clean_v7", cortex_a15(), {{4, flagged}, {0, 0x1000}, {11, 0x2000}});
  EXPECT_EQ(v7.ops, (Ops{"read c1,c0,0", "c7,c10,4", "c7,c5,0", "c7,c10,4", "c7,c5,4"}));
}

// In HYP mode the CP15 barriers obey HSCTLR.CP15BEN, not SCTLR's: the
// clean sets that bit when the firmware left it clear, synchronises with
// the ISB instruction, and leaves the lower modes' control register alone.
TEST(CleanRoutines, CpuidSchemeInHypModeEnablesTheHypBarriers) {
  ProcessorModel a15 = cortex_a15();
  a15.sctlr = 0x00c50058;   // the lower modes' CP15BEN clear: not HYP's business
  a15.hsctlr = 0x30c50818;  // CP15BEN clear
  std::map<unsigned, uint32_t> range = {{0, 0x1000}, {11, 0x1040}};  // one line
  RoutineRun run = run_routine("cache_clean_v7", a15, range, 0, PSR_MODE_HYP);
  // No ID_ISAR4 read here, unlike the SVC path: HYP mode exists only on cores that have the ISB
  // instruction.
  EXPECT_EQ(run.ops, (Ops{"read op1=4 c1,c0,0", "op1=4 c1,c0,0=0x30c50838", "isb",
                          "read c0,c1,5", "read c0,c0,1", "c7,c14,1=0x00001000", "c7,c10,4",
                          "c7,c5,0", "c7,c10,4", "c7,c5,4"}));
  EXPECT_EQ(run.cp15.sctlr, a15.sctlr);

  a15.hsctlr = 0x30c50838;  // already set: nothing written
  RoutineRun set = run_routine("cache_clean_v7", a15, range, 0, PSR_MODE_HYP);
  ASSERT_GE(set.ops.size(), 2u);
  EXPECT_EQ(Ops(set.ops.begin(), set.ops.begin() + 2), (Ops{"read op1=4 c1,c0,0", "read c0,c1,5"}));
}

TEST(CleanRoutines, WholeCacheFamiliesInTheirOrder) {
  // The registers a clean may use; r4 to r8 and r12 must come back unchanged.
  const std::set<unsigned> may_change = {0, 1, 2, 3, 10, 11};
  struct Case {
    const char *routine;
    ProcessorModel model;
    Ops ops;
  } cases[] = {
      {"cache_clean_v3", without_ctr(0x41807400), {"c7,c0,0"}},
      {"cache_clean_fa", without_ctr(0x66015261), {"c7,c14,0", "c7,c5,0", "c7,c10,4"}},
      {"cache_clean_v5tej", arm926(),
       {"read c7,c14,3", "read c7,c14,3", "read c7,c14,3", "read c7,c14,3", "c7,c5,0", "c7,c10,4"}},
      {"cache_clean_v6", without_ctr(0x4117b363), {"c7,c14,0", "c7,c5,0", "c7,c15,0", "c7,c10,4"}},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.routine);
    RoutineRun run = run_routine(c.routine, c.model);
    EXPECT_EQ(run.ops, c.ops);
    EXPECT_EQ(run.core.store_count, 0u);
    expect_kept(run, may_change);
  }
}

TEST(CleanRoutines, MpuV4CleansEveryLineByIndex) {
  RoutineRun run = run_routine("cache_clean_mpu_v4", without_ctr(0x41059461));
  // 8 segments of 64 lines plus the two closing operations. The ASSERT also keeps the indexing
  // below in bounds.
  ASSERT_EQ(run.ops.size(), 514u);
  unsigned i = 0;
  // Both indices count down: the first operand is 63 << 26 | 7 << 5 = 0xfc0000e0, the last 0.
  for (int segment = 7; segment >= 0; --segment)
    for (int entry = 63; entry >= 0; --entry)
      EXPECT_EQ(run.ops[i++], "c7,c14,2=" + hex(uint32_t(entry) << 26 | uint32_t(segment) << 5));
  EXPECT_EQ(run.ops[512], "c7,c5,0");
  EXPECT_EQ(run.ops[513], "c7,c10,4");
  expect_kept(run, {0, 1, 2, 3, 10, 11});
}

TEST(CleanRoutines, ArmV4EvictsByReadingTheRunningCode) {
  const uint32_t base = 0x80201000;
  RoutineRun fixed = run_routine("cache_clean_v4", without_ctr(0x4401a11b), {}, base);
  // Without a cache type register the routine reads 2048 lines of 32 bytes, 64 KiB.
  ASSERT_EQ(fixed.core.loaded_addresses.size(), 2048u);
  uint32_t routine = cache_routines().address("cache_clean_v4") - cache_routines().base + base;
  uint32_t start = fixed.core.loaded_addresses.front();
  EXPECT_EQ(start % 64, 0u);
  // The start is only known to be on a 64-byte boundary, so it has to lie less than 64 bytes
  // before the routine or less than 0x80 after it.
  EXPECT_GT(start + 64, routine);  // from the routine's own code on
  EXPECT_LT(start, routine + 0x80);
  for (size_t k = 0; k < 2048; ++k) EXPECT_EQ(fixed.core.loaded_addresses[k], start + 32 * k);
  EXPECT_EQ(fixed.ops, (Ops{"read c0,c0,1", "c7,c5,0", "c7,c6,0", "c7,c10,4"}));
  expect_kept(fixed, {0, 1, 2, 3, 10, 11});

  // A cache type register: size field 3 with M set (12 KiB), lines of 16 bytes.
  ProcessorModel typed = without_ctr(0x54029252);
  // Expected span: 1024 << 3 = 8192, plus half of that for M, 12288 bytes. The length field 1
  // gives 8 << 1 = 16 bytes a line, hence 768 loads.
  typed.ctr = 3u << 18 | 1u << 14 | 1u << 12;
  RoutineRun sized = run_routine("cache_clean_v4", typed, {}, base);
  ASSERT_EQ(sized.core.loaded_addresses.size(), 12288u / 16);
  EXPECT_EQ(sized.core.loaded_addresses[1] - sized.core.loaded_addresses[0], 16u);
}

// Picks the clean-and-invalidate operations by address (c7,c14,1) out of the trace; each value is
// a line address.
std::vector<uint32_t> lines_cleaned(const RoutineRun &run) {
  std::vector<uint32_t> lines;
  for (const Cp15Access &a : run.core.cp15_trace)
    if (!a.read && a.crn == 7 && a.crm == 14 && a.opc2 == 1) lines.push_back(a.value);
  return lines;
}

TEST(CleanRoutines, CpuidSchemeCleansTheRangeLineByLine) {
  // The start is rounded down to its 64-byte line and the end is exclusive: 0x103f to 0x1081
  // touches 0x1000, 0x1040 and 0x1080. An empty range at 0x1004 still cleans its line, one at
  // 0x1000 nothing. An end of 0 stands for the top of the address space, while 0x2000 to 0x1000
  // cleans nothing.
  struct Case {
    uint32_t start, end;
    std::vector<uint32_t> lines;
  } cases[] = {
      {0x1004, 0x1004, {0x1000}},
      {0x1000, 0x1000, {}},
      {0x1000, 0x1001, {0x1000}},
      {0x103f, 0x1081, {0x1000, 0x1040, 0x1080}},
      {0x7fffffc0, 0x80000041, {0x7fffffc0, 0x80000000, 0x80000040}},
      {0xffffff90, 0, {0xffffff80, 0xffffffc0}},
      {0x2000, 0x1000, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(hex(c.start) + ".." + hex(c.end));
    RoutineRun run = run_routine("cache_clean_v7", cortex_a15(), {{0, c.start}, {11, c.end}});
    EXPECT_EQ(lines_cleaned(run), c.lines);
    Ops tail(run.ops.end() - 4, run.ops.end());
    EXPECT_EQ(tail, (Ops{"c7,c10,4", "c7,c5,0", "c7,c10,4", "c7,c5,4"}));
    expect_kept(run, {0, 1, 2, 3, 10, 11});
  }
  // Whole-cache operations where ID_MMFR1 offers them.
  RoutineRun whole = run_routine("cache_clean_v7", arm11mpcore(), {{0, 0x1000}, {11, 0x9000}});
  // One c7,c14,0 replaces the line loop, so the range 0x1000 to 0x9000 leaves no address in the
  // trace.
  EXPECT_EQ(whole.ops, (Ops{"read c1,c0,0", "c1,c0,0=0x00000020", "read c0,c2,4", "c7,c5,4",
                            "read c0,c1,5", "c7,c14,0", "c7,c10,4", "c7,c5,0", "c7,c10,4",
                            "c7,c5,4"}));
}

// Through the entry point: the end address survives the dispatch in r11,
// and r4, r6, r7 and r8 are what they were on every row.
TEST(EntryPoints, CleanRangeReachesTheRoutineWithItsRange) {
  const RoutineImage &image = cache_routines();
  ArmInterpreter core = image.interpreter();
  Cp15State cp15(cortex_a15());
  cp15.attach(core);
  for (unsigned reg = 0; reg < 13; ++reg) core.r[reg] = register_marker(reg);
  // Start and end arrive in r0 and r1 here, and r9 holds only a marker: no MIDR is handed in,
  // unlike in run_routine().
  core.r[0] = 0x40008000;
  core.r[1] = 0x40008100;
  core.r[4] = 0x40008000;
  core.call(image.address("caches_clean_range"));
  RoutineRun view{core, cp15, {}};
  EXPECT_EQ(lines_cleaned(view), (std::vector<uint32_t>{0x40008000, 0x40008040, 0x40008080, 0x400080c0}));
  for (unsigned reg : {5u, 6u, 7u, 8u}) EXPECT_EQ(core.r[reg], register_marker(reg));
  EXPECT_EQ(core.r[4], 0x40008000u);
}

}  // namespace
