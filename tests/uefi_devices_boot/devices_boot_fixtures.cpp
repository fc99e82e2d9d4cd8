/*
 * Builds the QEMU boots that the device tests share, times a stretch of a boot by when its texts
 * reach the serial console, and keeps a swtpm process for QEMU to connect to. firmware_boot is the
 * base of both the control boot and the list boot, and shown_between runs each and subtracts two
 * arrival times. A SoftwareTpm has to outlive the boot that uses it, because its arguments name a
 * socket which that process serves.
 */
#include "tests/uefi_devices_boot/devices_boot_fixtures.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/legacy_boot/boot_image_fixtures.h"

QemuBoot firmware_boot(const std::string &append, const std::vector<std::string> &devices) {
  QemuBoot boot = aavmf_boot();
  boot.kernel = boot_image_of_test_kernel();
  boot.append = append;
  boot.extra_args = devices;
  return boot;
}

namespace {

const char *const BOOTING = "Booting Velto Kernel...";
const char *const MODE_LIST_PROMPT = "Press any key to continue (or wait 10 seconds)";
// The entry's next message once the graphics set-up is done.
const char *const AFTER_GRAPHICS = "Using DTB from configuration table";

// The boot, which must reach the kernel's report having shown every text of
// its serial steps; the time between the texts of steps `from` and `to`.
std::chrono::milliseconds shown_between(const QemuBoot &boot, QemuRun *run, size_t from,
                                        size_t to) {
  *run = boot_under_qemu(boot);
  // The times are indexed by serial step, so each step needs one before `from` and `to` are used.
  // The tests also read the report after measure_mode_list_wait without checking for it again.
  if (!run->reported() || run->serial_shown_at.size() != boot.serial_input.size())
    throw std::runtime_error("the boot did not show its texts and report: " + run->describe());
  return std::chrono::duration_cast<std::chrono::milliseconds>(run->serial_shown_at.at(to) -
                                                               run->serial_shown_at.at(from));
}

}  // namespace

const std::vector<std::string> RAMFB = {"-device", "ramfb"};

std::string ModeListWait::figures() const {
  return "the wait took " + std::to_string(wait.count()) +
         " ms; the same stretch of the entry without the list took " +
         std::to_string(stretch.count()) + " ms";
}

ModeListWait measure_mode_list_wait(const std::string &key) {
  ModeListWait measured;
  QemuBoot control = firmware_boot("", RAMFB);
  control.serial_input = {{BOOTING, ""}, {AFTER_GRAPHICS, ""}};
  QemuRun plain;
  measured.stretch = shown_between(control, &plain, 0, 1);

  QemuBoot boot = firmware_boot("video=efifb:list", RAMFB);
  boot.serial_input = {{BOOTING, ""}, {MODE_LIST_PROMPT, key}, {AFTER_GRAPHICS, ""}};
  // With no key typed the list holds the boot for ten seconds more, so the limit grows by as much.
  boot.time_limit += std::chrono::seconds(10);
  measured.wait = shown_between(boot, &measured.run, 1, 2);
  return measured;
}

// socket_ is built from scratch_, so scratch_ has to be declared before it; process_ is declared
// last and therefore ends before the directory object goes.
SoftwareTpm::SoftwareTpm() : socket_((scratch_.path() / "control").string()) {
  const std::string state = (scratch_.path() / "state").string();
  std::filesystem::create_directory(state);
  process_.emplace(std::vector<std::string>{"swtpm", "socket", "--tpm2", "--tpmstate",
                                            "dir=" + state, "--ctrl",
                                            "type=unixio,path=" + socket_},
                   (scratch_.path() / "log").string());
  // QEMU connects at start-up and gives up when the socket is not there yet.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!std::filesystem::exists(socket_)) {
    // A swtpm that has exited is noticed on the next round instead of after the full ten seconds.
    if (!process_->running() || std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("swtpm did not come up: " + log());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::vector<std::string> SoftwareTpm::qemu_devices() const {
  return {"-chardev", "socket,id=tpm-control,path=" + socket_,
          "-tpmdev",  "emulator,id=tpm,chardev=tpm-control",
          "-device",  "tpm-tis-device,tpmdev=tpm"};
}

std::string SoftwareTpm::log() const {
  std::ifstream file(scratch_.path() / "log");
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}
