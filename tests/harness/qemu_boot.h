// Boots an image under qemu-system-arm with Arm semihosting and collects
// what the test kernel reports.
//
//   QemuBoot boot;                       // virt, cortex-a15, 256 MiB
//   boot.kernel = "boot.img";
//   QemuRun run = boot_under_qemu(boot);
//   ASSERT_TRUE(run.reported()) << run.describe();
//   EXPECT_EQ(run.report->number("r0"), 0u);
//
// QEMU runs from a fixed argument vector (no shell) in a process group of
// its own, which is killed when the time limit passes. Semihosting output,
// the serial console and QEMU's own messages are kept apart; the serial
// console can also be typed into (serial_input).
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/harness/kernel_report.h"
#include "tests/harness/qemu_machine.h"
#include "tests/harness/serial_console.h"

// The firmware peers that Debian installs.
extern const char *const AAVMF32_CODE;
extern const char *const AAVMF32_VARS;
extern const char *const U_BOOT_QEMU_ARM;

struct QemuLoaderFile {
  std::string file;
  uint32_t address = 0;
  bool start_here = false;  // set the processor's PC to `address`
};

struct QemuLoaderWord {
  uint32_t value = 0;
  uint32_t address = 0;
};

struct QemuBoot {
  QemuMachine machine = machine_virt();
  std::string kernel;  // -kernel, empty for none; likewise the next four
  std::string dtb;
  std::string initrd;
  std::string append;
  std::string bios;
  bool uefi_firmware = false;  // AAVMF in pflash, with a private copy of its variables
  std::vector<QemuLoaderFile> loader_files;  // -device loader,file=...
  std::vector<QemuLoaderWord> loader_words;  // -device loader,data=...,data-len=4
  std::vector<std::string> extra_args;
  // Typed on the serial console, each step once its text has been shown (to
  // stop a firmware's countdown and give it commands); none: output only.
  std::vector<SerialStep> serial_input;
  std::chrono::milliseconds time_limit{20000};
};

enum class QemuOutcome {
  reported,     // QEMU ended by itself with one well-formed report line
  timed_out,    // the time limit passed (QEMU was killed)
  no_report,    // QEMU ended without a report line
  qemu_failed,  // QEMU could not start or ended with an error status
  bad_report,   // a report line was printed but is malformed or not alone
};

struct QemuRun {
  QemuOutcome outcome = QemuOutcome::qemu_failed;
  std::optional<KernelReport> report;  // also kept when the run timed out after reporting
  std::string console;                 // semihosting output
  std::string serial;                  // serial console
  // When the text of each serial_input step was seen, for the steps reached.
  std::vector<std::chrono::steady_clock::time_point> serial_shown_at;
  std::string qemu_messages;           // QEMU's stderr (and stdout)
  std::string failure;                 // what went wrong, for any outcome but `reported`
  int exit_status = -1;                // QEMU's exit status when it ended by itself

  bool reported() const { return outcome == QemuOutcome::reported; }
  // One text with the outcome and every output, for assertion messages.
  std::string describe() const;
};

// A boot through qemu-efi-arm's firmware (virt, cortex-a15), with the time
// limit a firmware start needs; the caller adds the image or a disk.
QemuBoot aavmf_boot();

// Runs QEMU until it ends or the time limit passes.
QemuRun boot_under_qemu(const QemuBoot &boot);

// The registers as QEMU's monitor shows them.
struct ProcessorState {
  uint32_t pc = 0;
  uint32_t cpsr = 0;
  std::vector<uint32_t> r;  // r0 to r15
};

// A running QEMU, with a monitor for boots that are expected to stop without
// a report. The destructor kills QEMU if it still runs.
class QemuSession {
 public:
  explicit QemuSession(const QemuBoot &boot, bool with_monitor = true);
  ~QemuSession();
  QemuSession(const QemuSession &) = delete;
  QemuSession &operator=(const QemuSession &) = delete;

  bool running();
  // `info registers` of processor 0; throws std::runtime_error when QEMU
  // has ended, has no monitor or the monitor does not answer.
  ProcessorState processor_state();
  // Waits until QEMU ends or the time limit passes, then collects the run.
  QemuRun finish();
  // Kills QEMU now and collects the run (outcome timed_out if it still ran).
  QemuRun stop();

 private:
  struct Impl;
  Impl *impl_;
};

// For "halts and loops in place": boots, lets the processor run for
// `settle`, reads the registers twice `apart` from each other and stops QEMU.
struct HaltObservation {
  bool still_running = false;  // QEMU had not ended by itself
  ProcessorState first;
  ProcessorState second;
  QemuRun run;

  // Nothing moved between the two looks: not the PC, no register, no flag.
  bool stays_in_place() const {
    return still_running && first.r == second.r && first.cpsr == second.cpsr;
  }
};
HaltObservation observe_halt(const QemuBoot &boot,
                             std::chrono::milliseconds settle = std::chrono::milliseconds(1500),
                             std::chrono::milliseconds apart = std::chrono::milliseconds(300));
