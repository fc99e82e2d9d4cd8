// The boot image started by U-Boot's bootefi (u-boot-qemu's qemu_arm as
// -bios on -M virt) in each state a firmware can hand over in: SVC or HYP
// mode (-M virt,virtualization=on), each with the MMU on as U-Boot runs,
// or off after a small EFI application turned it off in U-Boot's mode.
// And a boot that fails before the exit from boot services and comes back
// to U-Boot.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/harness/qemu_boot.h"
#include "tests/legacy_boot/boot_image_fixtures.h"
#include "tests/uefi_boot/uefi_boot_expectations.h"
#include "tests/uefi_boot/uefi_boot_fixtures.h"

namespace {

const char U_BOOT_VENDOR[] = "Das_U-Boot";

struct FirmwareState {
  const char *name;
  bool hyp;
  bool mmu_off;
  const char *reported;  // as the test kernel names it
};

const FirmwareState kStates[] = {
    {"SvcMmuOn", false, false, "svc-mmu-on"},
    {"SvcMmuOff", false, true, "svc-mmu-off"},
    {"HypMmuOn", true, false, "hyp-mmu-on"},
    {"HypMmuOff", true, true, "hyp-mmu-off"},
};

QemuBoot u_boot_boot(const QemuMachine &machine, const UBootSession &session) {
  QemuBoot boot;
  boot.machine = machine;
  boot.kernel = boot_image_of_test_kernel();
  boot.time_limit = std::chrono::seconds(30);
  boot_with_u_boot(boot, session);
  return boot;
}

class UBootBootefi : public ::testing::TestWithParam<FirmwareState> {};

}  // namespace

TEST_P(UBootBootefi, KernelEnteredThroughTheReentry) {
  const FirmwareState &state = GetParam();
  UBootSession session;
  session.bootargs = "console=ttyAMA0 root=/dev/vda2 rw";
  session.mmu_off = state.mmu_off;
  QemuBoot boot = u_boot_boot(state.hyp ? machine_virt_hyp() : machine_virt(), session);
  expect_uefi_boot(boot_under_qemu(boot), boot,
                   {state.reported, U_BOOT_VENDOR, session.bootargs, RuntimeLayout::window});
}

INSTANTIATE_TEST_SUITE_P(States, UBootBootefi, ::testing::ValuesIn(kStates),
                         [](const auto &info) { return std::string(info.param.name); });

// In 64 MiB U-Boot keeps the top 34 MiB or so for itself, so no free region
// holds the 34 MiB that the kernel placement asks for: the boot fails before
// boot services are left, says so on the console, and U-Boot gets
// EFI_NOT_FOUND back ("r = 14") and is still there to take a command.
TEST(UBootBootefiFailure, NoRoomForTheKernelReturnsToTheFirmware) {
  QemuMachine small = machine_virt();
  small.memory_mib = 64;
  UBootSession session;
  session.bootargs = "console=ttyAMA0";
  session.power_off_after_return = true;
  QemuRun run = boot_under_qemu(u_boot_boot(small, session));
  EXPECT_EQ(run.outcome, QemuOutcome::no_report) << run.describe();
  EXPECT_EQ(run.exit_status, 0) << "powered off from U-Boot's prompt";

  // Line ends differ by firmware (U-Boot adds its own '\r'), so the texts
  // stop short of them.
  const std::vector<std::string> in_order = {
      "EFI stub: Entering in SVC mode with MMU enabled",
      "EFI stub: Booting Velto Kernel...",
      "EFI stub: ERROR: Unable to allocate memory for uncompressed kernel.",
      "EFI stub: ERROR: Failed to relocate kernel",
      "## Application failed, r = 14",
      "=> poweroff",
  };
  size_t at = 0;
  for (const std::string &text : in_order) {
    size_t found = run.serial.find(text, at);
    ASSERT_NE(found, std::string::npos) << "\"" << text << "\" after offset " << at << " in:\n"
                                        << run.serial;
    at = found + text.size();
  }
  EXPECT_EQ(run.serial.find("Exiting boot services"), std::string::npos);
}
