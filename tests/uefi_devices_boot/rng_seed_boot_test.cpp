// The RNG seed end to end: with a virtio RNG the firmware offers
// EFI_RNG_PROTOCOL and the kernel finds 32 fresh bytes in the seed table;
// without one, and without the other devices the feature modules serve, no
// such table reaches the kernel and nothing is said about it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/uefi_devices_boot/devices_boot_fixtures.h"

namespace {

std::vector<uint32_t> seed_of_a_boot() {
  QemuRun run = boot_under_qemu(firmware_boot("", {"-device", "virtio-rng-pci"}));
  EXPECT_TRUE(run.reported()) << run.describe();
  if (!run.reported()) return {};
  EXPECT_EQ(run.serial.find("WARNING"), std::string::npos) << run.serial;
  EXPECT_TRUE(run.report->has("rng_seed_size")) << run.report->line;
  if (!run.report->has("rng_seed_size")) return {};
  EXPECT_EQ(run.report->number("rng_seed_size"), 32u);
  return run.report->numbers("rng_seed");
}

TEST(RngSeedBoot, AVirtioRngGivesThirtyTwoFreshBytes) {
  const std::vector<uint32_t> first = seed_of_a_boot();
  ASSERT_EQ(first.size(), 8u);
  EXPECT_NE(first, std::vector<uint32_t>(8, 0));
  // A second boot draws other bytes: the seed is not a constant.
  const std::vector<uint32_t> second = seed_of_a_boot();
  EXPECT_NE(first, second);
}

TEST(RngSeedBoot, WithoutTheDevicesNoTableReachesTheKernel) {
  QemuRun run = boot_under_qemu(firmware_boot(""));
  ASSERT_TRUE(run.reported()) << run.describe();
  EXPECT_FALSE(run.report->has("rng_seed_size")) << run.report->line;
  EXPECT_FALSE(run.report->has("screen_width")) << run.report->line;
  EXPECT_FALSE(run.report->has("tpm_log_size")) << run.report->line;
  EXPECT_EQ(run.serial.find("WARNING"), std::string::npos) << run.serial;
  EXPECT_EQ(run.serial.find("ERROR"), std::string::npos) << run.serial;
}

}  // namespace
