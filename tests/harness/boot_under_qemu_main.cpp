// boot_under_qemu: boots an image under QEMU and prints the test kernel's
// report line (the program behind scripts/boot).
//
//   boot_under_qemu [--machine NAME] [--uefi | --u-boot] [--time-limit SECONDS] IMAGE
//
// The image is handed to QEMU as -kernel: QEMU's own loader starts it, or
// with --uefi the AAVMF firmware (as an EFI application), or with --u-boot
// U-Boot as the firmware (-bios). Exit status 0 with a report, 1 without
// (the outcome and every output go to stderr), 2 for a usage error.
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>

#include "lib/parse_unsigned.h"
#include "tests/harness/qemu_boot.h"

namespace {

[[noreturn]] void usage(const std::string &why) {
  if (!why.empty()) std::cerr << "boot_under_qemu: " << why << "\n";
  std::cerr << "usage: boot_under_qemu [--machine NAME] [--uefi | --u-boot] "
               "[--time-limit SECONDS] IMAGE\n";
  std::exit(2);
}

}  // namespace

int main(int argc, char **argv) {
  QemuBoot boot;
  bool uefi = false, u_boot = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--machine") {
      try {
        boot.machine = machine_by_name(value());
      } catch (const std::invalid_argument &e) {
        usage(e.what());
      }
    } else if (arg == "--uefi") {
      uefi = true;
    } else if (arg == "--u-boot") {
      u_boot = true;
    } else if (arg == "--time-limit") {
      std::string text = value();
      const char *end;
      uint64_t seconds = parse_unsigned(text.c_str(), &end, 10);
      if (text.empty() || *end || seconds == 0 || seconds > 3600) usage("bad time limit " + text);
      boot.time_limit = std::chrono::seconds(seconds);
    } else if (!arg.empty() && arg[0] != '-' && boot.kernel.empty()) {
      boot.kernel = arg;
    } else {
      usage("unexpected argument " + arg);
    }
  }
  if (boot.kernel.empty()) usage("no image given");
  if (uefi && u_boot) usage("--uefi and --u-boot exclude each other");
  // Both firmware builds are made for the virt board.
  if ((uefi || u_boot) && boot.machine.board.compare(0, 4, "virt") != 0)
    usage("--uefi and --u-boot need a virt machine");
  boot.uefi_firmware = uefi;
  if (u_boot) boot.bios = U_BOOT_QEMU_ARM;

  try {
    QemuRun run = boot_under_qemu(boot);
    if (run.report) std::cout << run.report->line << "\n";
    if (run.reported()) return 0;
    std::cerr << "boot_under_qemu: " << run.describe() << "\n";
  } catch (const std::exception &e) {
    std::cerr << "boot_under_qemu: " << e.what() << "\n";
  }
  return 1;
}
