/*
 * Runs one QEMU from start to verdict. A session prepares a scratch directory, the optional
 * firmware variables and serial console, then starts the process; collect() later reads the output
 * files, searches the semihosting text for the report and picks the outcome. The monitor is
 * connected only when registers are first asked for. boot_under_qemu() and observe_halt() wrap a
 * session for the two usual kinds of test, a program that ends and one that halts.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/harness/monitor_connection.h"
#include "tests/harness/qemu_boot.h"
#include "tests/harness/qemu_command_line.h"
#include "tests/harness/qemu_process.h"
#include "tests/harness/scratch_directory.h"

const char *const AAVMF32_CODE = "/usr/share/AAVMF/AAVMF32_CODE.fd";
const char *const AAVMF32_VARS = "/usr/share/AAVMF/AAVMF32_VARS.fd";
const char *const U_BOOT_QEMU_ARM = "/usr/lib/u-boot/qemu_arm/u-boot.bin";

namespace {

using Clock = std::chrono::steady_clock;

// A file that QEMU never created reads as an empty string, so a run that failed early can still be
// collected.
std::string read_text(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

const char *outcome_name(QemuOutcome outcome) {
  switch (outcome) {
    case QemuOutcome::reported: return "reported";
    case QemuOutcome::timed_out: return "timed out";
    case QemuOutcome::no_report: return "no report";
    case QemuOutcome::qemu_failed: return "QEMU failed";
    case QemuOutcome::bad_report: return "bad report";
  }
  return "?";
}

// Takes "R15=400100a8" style fields out of `info registers`.
bool take_register(const std::string &text, const std::string &name, uint32_t &value) {
  size_t at = text.find(name + "=");
  if (at == std::string::npos) return false;
  // Reads at most eight hex digits after the '=', the width of one 32-bit register.
  value = uint32_t(std::stoul(text.substr(at + name.size() + 1, 8), nullptr, 16));
  return true;
}

}  // namespace

// The member order is also the teardown order, reversed: the monitor closes first, then the
// process is killed, then the serial console goes, and the scratch directory that holds their
// files goes last.
struct QemuSession::Impl {
  ScratchDirectory scratch;
  QemuRunFiles files;
  std::optional<SerialConsole> serial_console;  // outlives QEMU, which writes to it
  std::optional<QemuProcess> process;
  std::optional<MonitorConnection> monitor;
  Clock::time_point deadline;
  std::string command;

  Impl(const QemuBoot &boot, bool with_monitor) {
    files.console = (scratch.path() / "console").string();
    files.serial = (scratch.path() / "serial").string();
    if (with_monitor) files.monitor_socket = (scratch.path() / "monitor").string();
    if (boot.uefi_firmware) {
      files.uefi_variables = (scratch.path() / "uefi-vars.fd").string();
      // The variables drive is writable, so each run gets a fresh copy and the installed file
      // stays unchanged.
      std::filesystem::copy_file(AAVMF32_VARS, files.uefi_variables);
    }
    if (!boot.serial_input.empty()) {
      // Takes over the path of the plain serial file. The console has to be set up before QEMU
      // starts, since QEMU opens the pipe by this path.
      files.serial_pipe = (scratch.path() / "serial").string();
      serial_console.emplace(files.serial_pipe, boot.serial_input);
    }
    std::vector<std::string> argv = qemu_command_line(boot, files);
    // Joined for the failure text only, without quoting; QEMU receives the vector itself.
    for (const std::string &a : argv) command += (command.empty() ? "" : " ") + a;
    // The clock starts before the spawn, so QEMU's own start counts against the limit. The monitor
    // connection shares this deadline.
    deadline = Clock::now() + boot.time_limit;
    process.emplace(argv, (scratch.path() / "messages").string());
  }

  QemuRun collect(std::optional<int> status) {
    monitor.reset();
    QemuRun run;
    run.console = read_text(files.console);
    // With a serial console the text comes from the object that read the pipe, as QEMU then writes
    // no serial file.
    run.serial = serial_console ? serial_console->stop() : read_text(files.serial);
    if (serial_console) run.serial_shown_at = serial_console->shown_at();
    run.qemu_messages = read_text(scratch.path() / "messages");
    KernelReportSearch search = find_kernel_report(run.console);
    run.report = search.report;
    // The first match decides. A missing status means a timeout even if a good report was printed,
    // and that report is kept. A malformed report outranks an error status, and an error status
    // outranks both a missing and a good report, so `reported` needs status 0 and exactly one good
    // line.
    if (!status) {
      run.outcome = QemuOutcome::timed_out;
      run.failure = "no end within the time limit; QEMU was killed";
    } else if (!search.error.empty()) {
      run.outcome = QemuOutcome::bad_report;
      run.failure = search.error;
    } else if (*status != 0) {
      run.outcome = QemuOutcome::qemu_failed;
      run.failure = "QEMU ended with status " + std::to_string(*status);
    } else if (!run.report) {
      run.outcome = QemuOutcome::no_report;
      run.failure = "QEMU ended without a report line";
    } else {
      run.outcome = QemuOutcome::reported;
    }
    if (status) run.exit_status = *status;
    if (!run.reported()) {
      // Names the text that the next serial step was still waiting for, often the reason for a
      // timeout.
      if (serial_console && !serial_console->pending().empty())
        run.failure += "\nthe serial console never showed \"" + serial_console->pending() + "\"";
      run.failure += "\ncommand: " + command;
    }
    return run;
  }
};

QemuSession::QemuSession(const QemuBoot &boot, bool with_monitor)
    : impl_(new Impl(boot, with_monitor)) {}

QemuSession::~QemuSession() { delete impl_; }

bool QemuSession::running() { return impl_->process->running(); }

ProcessorState QemuSession::processor_state() {
  if (impl_->files.monitor_socket.empty()) throw std::runtime_error("QEMU runs without a monitor");
  if (!running()) throw std::runtime_error("QEMU has ended");
  // Later calls reuse the connection, so two looks at the registers do not pay for connecting
  // twice.
  if (!impl_->monitor) impl_->monitor.emplace(impl_->files.monitor_socket, impl_->deadline);
  std::string reply = impl_->monitor->command("info registers");
  size_t cpu = reply.find("CPU#0");
  if (cpu == std::string::npos) throw std::runtime_error("no registers in: " + reply);
  // The search starts at processor 0's heading and takes the first match, so registers listed
  // after its own cannot replace them.
  reply.erase(0, cpu);
  ProcessorState state;
  state.r.resize(16);
  char name[8];
  for (int i = 0; i < 16; ++i) {
    // QEMU pads the number to two digits: R00, R01, up to R15.
    std::snprintf(name, sizeof name, "R%02d", i);
    if (!take_register(reply, name, state.r[i]))
      throw std::runtime_error(std::string("no ") + name + " in: " + reply);
  }
  if (!take_register(reply, "PSR", state.cpsr)) throw std::runtime_error("no PSR in: " + reply);
  // The PC is also r[15], so comparing the r vectors of two states compares the PC as well.
  state.pc = state.r[15];
  return state;
}

QemuRun QemuSession::finish() { return impl_->collect(impl_->process->wait_until(impl_->deadline)); }

QemuRun QemuSession::stop() {
  // The status is taken before the kill. Asked afterwards, it would be 137 and the run would count
  // as qemu_failed instead of timed_out.
  std::optional<int> status = impl_->process->wait_until(Clock::now());
  if (!status) impl_->process->kill_group();
  return impl_->collect(status);
}

std::string QemuRun::describe() const {
  std::ostringstream text;
  text << "outcome: " << outcome_name(outcome);
  if (!failure.empty()) text << "\n" << failure;
  if (report) text << "\nreport: " << report->line;
  text << "\n--- semihosting console ---\n" << console << "\n--- serial console ---\n" << serial
       << "\n--- QEMU messages ---\n" << qemu_messages;
  return text.str();
}

QemuRun boot_under_qemu(const QemuBoot &boot) {
  // No monitor is needed, because nothing looks at the registers during the run.
  QemuSession session(boot, false);
  return session.finish();
}

HaltObservation observe_halt(const QemuBoot &boot, std::chrono::milliseconds settle,
                             std::chrono::milliseconds apart) {
  QemuSession session(boot);
  HaltObservation seen;
  std::this_thread::sleep_for(settle);
  // processor_state() throws once QEMU has ended, so a program that exits during `settle` skips
  // both looks and leaves the two states empty.
  seen.still_running = session.running();
  if (seen.still_running) {
    seen.first = session.processor_state();
    std::this_thread::sleep_for(apart);
    seen.second = session.processor_state();
    // Asked again so that an end just after the second look still counts as not halted.
    seen.still_running = session.running();
  }
  // A program that halts as expected is stopped here, so its run carries the outcome timed_out;
  // that is no sign of failure in such a test.
  seen.run = session.stop();
  return seen;
}

QemuBoot aavmf_boot() {
  QemuBoot boot;
  boot.uefi_firmware = true;
  // Replaces the default of 20 seconds; a caller may still change it before booting.
  boot.time_limit = std::chrono::seconds(30);
  return boot;
}
