// The harness against real QEMU runs of tiny hand-assembled programs: how
// each way of ending is told apart, how a processor that halts in place is
// told from one that still runs, and how the serial console is typed into.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <vector>

#include "tests/harness/qemu_boot.h"
#include "tests/harness/scratch_directory.h"

namespace {

using std::chrono::milliseconds;

constexpr uint32_t LOAD_ADDRESS = 0x40100000;  // in virt's RAM, clear of its tree

const std::vector<uint32_t> LOOP_IN_PLACE = {
    0xeafffffe,  // b .
};
const std::vector<uint32_t> COUNT_FOREVER = {
    0xe2800001,  // add r0, r0, #1
    0xeafffffd,  // b . - 4
};
const std::vector<uint32_t> EXIT_SILENTLY = {
    0xe3a00018,  // mov r0, #0x18          SYS_EXIT
    0xe3a01802,  // mov r1, #0x20000
    0xe2811026,  // add r1, r1, #0x26      ADP_Stopped_ApplicationExit
    0xef123456,  // svc 0x123456
    0xeafffffe,  // b .
};
// Prints "?" on virt's serial port, waits for one character, writes it back
// and ends QEMU.
const std::vector<uint32_t> ECHO_ONE_CHARACTER = {
    0xe3a02409,  // mov r2, #0x09000000    the PL011
    0xe3a0003f,  // mov r0, #'?'
    0xe5820000,  // str r0, [r2]           UARTDR
    0xe5921018,  // ldr r1, [r2, #0x18]    UARTFR
    0xe3110010,  // tst r1, #0x10          receive FIFO empty
    0x1afffffc,  // bne . - 8
    0xe5920000,  // ldr r0, [r2]
    0xe5820000,  // str r0, [r2]
    0xe3a00018,  // mov r0, #0x18          SYS_EXIT
    0xe3a01802,  // mov r1, #0x20000
    0xe2811026,  // add r1, r1, #0x26
    0xef123456,  // svc 0x123456
    0xeafffffe,  // b .
};

QemuBoot program_boot(const ScratchDirectory &dir, const std::vector<uint32_t> &words) {
  std::string path = (dir.path() / "program.bin").string();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char *>(words.data()), std::streamsize(words.size() * 4));
  QemuBoot boot;
  boot.loader_files.push_back({path, LOAD_ADDRESS, true});
  return boot;
}

}  // namespace

TEST(QemuSession, ProgramThatLoopsInPlaceIsSeenHaltedThere) {
  ScratchDirectory dir;
  HaltObservation seen = observe_halt(program_boot(dir, LOOP_IN_PLACE), milliseconds(300));
  EXPECT_TRUE(seen.stays_in_place()) << seen.run.describe();
  EXPECT_EQ(seen.first.pc, LOAD_ADDRESS);
  EXPECT_EQ(seen.first.cpsr & 0x1f, 0x13u);
  EXPECT_EQ(seen.run.outcome, QemuOutcome::timed_out);
}

TEST(QemuSession, ProgramThatKeepsRunningIsNotSeenHalted) {
  ScratchDirectory dir;
  HaltObservation seen = observe_halt(program_boot(dir, COUNT_FOREVER), milliseconds(300));
  EXPECT_TRUE(seen.still_running);
  EXPECT_FALSE(seen.stays_in_place());
  EXPECT_NE(seen.first.r[0], seen.second.r[0]);
}

TEST(QemuSession, ProgramThatEndsIsNotSeenHalted) {
  ScratchDirectory dir;
  HaltObservation seen = observe_halt(program_boot(dir, EXIT_SILENTLY), milliseconds(1500));
  EXPECT_FALSE(seen.still_running);
  EXPECT_FALSE(seen.stays_in_place());
}

TEST(QemuSession, OutcomesOfRunsWithoutAReport) {
  ScratchDirectory dir;
  QemuRun silent = boot_under_qemu(program_boot(dir, EXIT_SILENTLY));
  EXPECT_EQ(silent.outcome, QemuOutcome::no_report) << silent.describe();
  EXPECT_EQ(silent.exit_status, 0);

  QemuBoot looping = program_boot(dir, LOOP_IN_PLACE);
  looping.time_limit = milliseconds(800);
  auto start = std::chrono::steady_clock::now();
  QemuRun timed_out = boot_under_qemu(looping);
  EXPECT_EQ(timed_out.outcome, QemuOutcome::timed_out) << timed_out.describe();
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(5000));

  QemuBoot broken = program_boot(dir, EXIT_SILENTLY);
  broken.machine.board = "no-such-board";
  QemuRun failed = boot_under_qemu(broken);
  EXPECT_EQ(failed.outcome, QemuOutcome::qemu_failed) << failed.describe();
  EXPECT_NE(failed.qemu_messages.find("unsupported machine type"), std::string::npos) << failed.describe();
}

TEST(QemuSession, SerialInputIsSentOnceItsPromptHasBeenShown) {
  ScratchDirectory dir;
  QemuBoot boot = program_boot(dir, ECHO_ONE_CHARACTER);
  boot.serial_input = {{"?", "x"}};
  QemuRun run = boot_under_qemu(boot);
  EXPECT_EQ(run.outcome, QemuOutcome::no_report) << run.describe();
  EXPECT_EQ(run.serial, "?x");
}

TEST(QemuSession, SerialInputWaitingForATextNeverShownSaysWhich) {
  ScratchDirectory dir;
  QemuBoot boot = program_boot(dir, ECHO_ONE_CHARACTER);
  boot.serial_input = {{"no such prompt", "x"}};
  boot.time_limit = milliseconds(800);
  QemuRun run = boot_under_qemu(boot);
  EXPECT_EQ(run.outcome, QemuOutcome::timed_out) << run.describe();
  EXPECT_EQ(run.serial, "?");
  EXPECT_NE(run.failure.find("never showed \"no such prompt\""), std::string::npos) << run.failure;
}
