// The CPU-state check: the mode message, the table for the kernel, the LPAE
// refusal, and the second half written after the exit.
#include <gtest/gtest.h>

#include "tests/uefi_road/road_fixture.h"
#include "uefi/cpu_state.h"

namespace {

using efi_double::same_guid;

class CpuStateTest : public RoadTest {
 protected:
  // Looks the table up by GUID, the way a kernel finds it, and gives null when nothing is
  // installed under that GUID.
  CpuStateTable *installed_table() {
    return static_cast<CpuStateTable *>(
        firmware.config_tables.find(VELTO_EFI_ARM_CPU_STATE_TABLE_GUID));
  }
};

// Register values for the fake processor and what check_cpu_state() should make of them.
// recorded_control is SCTLR or HSCTLR, whichever belongs to the entry mode.
struct ModeCase {
  uint32_t cpsr, sctlr, hsctlr;
  const char *message;
  uint32_t recorded_control;
};

TEST_F(CpuStateTest, ReportsAndRecordsTheEntryModeAndControlRegister) {
  // In the first four cases the M bit, bit 0, differs between SCTLR and HSCTLR, so reading the
  // wrong register would change the message: 0x00c5187d has it set, 0x30c51878 does not. The top
  // bits differ too, which tells the recorded values apart.
  const ModeCase cases[] = {
      {FAKE_CPSR_SVC, 0x00c5187d, 0x30c51878, "EFI stub: Entering in SVC mode with MMU enabled\n",
       0x00c5187d},
      {FAKE_CPSR_SVC, 0x00c51878, 0x30c5187d, "EFI stub: Entering in SVC mode with MMU disabled\n",
       0x00c51878},
      {FAKE_CPSR_HYP, 0x00c51878, 0x30c5187d, "EFI stub: Entering in HYP mode with MMU enabled\n",
       0x30c5187d},
      {FAKE_CPSR_HYP, 0x00c5187d, 0x30c51878, "EFI stub: Entering in HYP mode with MMU disabled\n",
       0x30c51878},
      // The MMU is the M bit alone, whatever the data cache bit C says.
      {FAKE_CPSR_SVC, 0x00c51879, 0x30c5187d, "EFI stub: Entering in SVC mode with MMU enabled\n",
       0x00c51879},
      {FAKE_CPSR_SVC, 0x00c5187c, 0x30c5187d, "EFI stub: Entering in SVC mode with MMU disabled\n",
       0x00c5187c},
      // System mode is no HYP mode: reported as SVC, SCTLR recorded.
      {0x600001df, 0x00c5187d, 0x30c51878, "EFI stub: Entering in SVC mode with MMU enabled\n",
       0x00c5187d},
  };
  for (const ModeCase &c : cases) {
    SCOPED_TRACE(c.message);
    firmware.console.clear();
    // Fresh registers and counters, so the HSCTLR reads counted below belong to this case alone.
    fake_processor = FakeProcessor();
    fake_processor.cpsr = c.cpsr;
    fake_processor.sctlr = c.sctlr;
    fake_processor.hsctlr = c.hsctlr;
    ASSERT_EQ(check_cpu_state(), EFI_SUCCESS);
    EXPECT_EQ(console_text(), c.message);
    // On a real processor, reading HSCTLR from SVC mode is an undefined instruction, so the mode
    // has to be known before the register is chosen.
    EXPECT_EQ(fake_processor.hsctlr_reads_outside_hyp, 0u);
    CpuStateTable *table = installed_table();
    ASSERT_NE(table, nullptr);
    // The installed entry and the global must name the same block; otherwise freeing through the
    // global, as the next test does, would release something else.
    EXPECT_EQ(table, cpu_state_table);
    EXPECT_EQ(table->cpsr_at_entry, c.cpsr);
    EXPECT_EQ(table->control_at_entry, c.recorded_control);
    // The second half stays as the pool gave it until after the exit.
    EXPECT_EQ(table->cpsr_after_exit, 0xa5a5a5a5u);
    EXPECT_EQ(firmware.pool.allocation(table).type, EfiLoaderData);
    // Four 32-bit fields: CPSR and control register, at entry and after the exit.
    EXPECT_EQ(firmware.pool.allocation(table).size, 16u);
  }
}

// Only the lowest four bits of id_mmfr0 count, as a number from 5 to 7: 0x10201108 gives 8 and is
// refused, while 0xfffffff5 gives 5 and is accepted although the bits above are all set.
TEST_F(CpuStateTest, AcceptsOnlyVmsaFieldsFiveToSeven) {
  const struct {
    uint32_t id_mmfr0;
    bool accepted;
  } cases[] = {{0x10201104, false}, {0x10201105, true}, {0x10201106, true},
               {0x10201107, true},  {0x10201108, false}, {0x1020110f, false},
               {0x00000000, false}, {0xfffffff5, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.id_mmfr0);
    firmware.console.clear();
    fake_processor.id_mmfr0 = c.id_mmfr0;
    // Taken anew in each round, so a refused case is compared with the state just before its own
    // call.
    const size_t entries_before = firmware.config_tables.entries().size();
    const size_t pool_before = firmware.pool.live_count();
    EFI_STATUS status = check_cpu_state();
    if (c.accepted) {
      EXPECT_EQ(status, EFI_SUCCESS);
      EXPECT_NE(installed_table(), nullptr);
      // Withdraw again for the next case.
      firmware.boot_services.InstallConfigurationTable(&VELTO_EFI_ARM_CPU_STATE_TABLE_GUID,
                                                       nullptr);
      // Freed only after the entry is withdrawn, so the configuration table does not point at a
      // released block.
      firmware.boot_services.FreePool(cpu_state_table);
    } else {
      EXPECT_EQ(status, EFI_UNSUPPORTED);
      EXPECT_EQ(console_text(),
                "EFI stub: Entering in SVC mode with MMU enabled\n"
                "EFI stub: ERROR: This LPAE kernel is not supported by your CPU\n");
      // Installed first, then withdrawn: the firmware's table is as before.
      EXPECT_EQ(installed_table(), nullptr);
      EXPECT_EQ(firmware.config_tables.entries().size(), entries_before);
      EXPECT_EQ(firmware.pool.live_count(), pool_before);
      // At least the installation and its withdrawal; installing a null table under a GUID removes
      // the entry.
      ASSERT_GE(firmware.config_tables.installs().size(), 2u);
      EXPECT_EQ(firmware.config_tables.installs().back().table, nullptr);
    }
  }
}

TEST_F(CpuStateTest, PoolFailureIsReportedAfterTheModeMessage) {
  firmware.pool.allocate_plan.fail_call(0, EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(check_cpu_state(), EFI_OUT_OF_RESOURCES);
  // The mode is printed before the allocation, so it shows even when the check then fails.
  EXPECT_EQ(console_text(),
            "EFI stub: Entering in SVC mode with MMU enabled\n"
            "EFI stub: ERROR: allocate_pool() failed\n");
  EXPECT_TRUE(firmware.config_tables.installs().empty());
}

TEST_F(CpuStateTest, InstallationFailureFreesTheTable) {
  firmware.config_tables.install_plan.fail_call(0, EFI_INVALID_PARAMETER);
  EXPECT_EQ(check_cpu_state(), EFI_INVALID_PARAMETER);
  EXPECT_EQ(console_text(),
            "EFI stub: Entering in SVC mode with MMU enabled\n"
            "EFI stub: ERROR: install_configuration_table() failed\n");
  // The block was allocated but never published, so check_cpu_state() has to give it back itself.
  EXPECT_EQ(firmware.pool.live_count(), 0u);
  EXPECT_TRUE(firmware.config_tables.entries().empty());
}

TEST_F(CpuStateTest, ModeMessageFollowsTheLogLevel) {
  log_level = 6;
  ASSERT_EQ(check_cpu_state(), EFI_SUCCESS);
  // Level 6 holds back the mode message, but the check still succeeds.
  EXPECT_EQ(console_text(), "");
}

TEST_F(CpuStateTest, AfterTheExitTheRegistersAreReadAfresh) {
  // Entered in HYP mode; the firmware's exit left the processor in SVC mode.
  fake_processor.cpsr = FAKE_CPSR_HYP;
  ASSERT_EQ(check_cpu_state(), EFI_SUCCESS);
  fake_processor.cpsr = FAKE_CPSR_SVC;
  fake_processor.sctlr = 0x00c51878;
  // This count and the next are taken after the entry check, so the comparisons below cover
  // record_cpu_state_after_exit() alone.
  const unsigned hsctlr_reads = fake_processor.hsctlr_reads;
  const size_t console_pieces = firmware.console.pieces().size();
  record_cpu_state_after_exit();
  CpuStateTable *table = installed_table();
  EXPECT_EQ(table->cpsr_at_entry, FAKE_CPSR_HYP);
  // The HSCTLR value the fake processor starts with, as this test has not set the register yet.
  EXPECT_EQ(table->control_at_entry, 0x30c51878u);
  EXPECT_EQ(table->cpsr_after_exit, FAKE_CPSR_SVC);
  EXPECT_EQ(table->control_after_exit, 0x00c51878u);
  EXPECT_EQ(fake_processor.hsctlr_reads, hsctlr_reads);
  // Boot services, and the console with them, are gone after ExitBootServices(), so nothing may be
  // printed.
  EXPECT_EQ(firmware.console.pieces().size(), console_pieces);

  // And the other way round: HYP after the exit reads HSCTLR.
  fake_processor.cpsr = FAKE_CPSR_HYP;
  fake_processor.hsctlr = 0x30c5187d;
  record_cpu_state_after_exit();
  // `table` was looked up before this second call, so the same block is written again in place.
  EXPECT_EQ(table->cpsr_after_exit, FAKE_CPSR_HYP);
  EXPECT_EQ(table->control_after_exit, 0x30c5187du);
}

}  // namespace
