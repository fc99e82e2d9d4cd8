// The TPM event log end to end: qemu-efi-arm drives a TPM TIS device on
// the virt board's system bus, backed by swtpm, measures the boot into a
// crypto-agile log, and the kernel finds a copy of that log that begins
// with the Spec ID event and ends exactly behind its last event.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/uefi_devices_boot/devices_boot_fixtures.h"

namespace {

constexpr uint32_t EV_NO_ACTION = 3;
constexpr uint32_t SHA256_DIGEST = 0x000b << 16 | 32;

TEST(TpmEventLogBoot, TheKernelFindsTheWholeCryptoAgileLog) {
  SoftwareTpm tpm;
  QemuRun run = boot_under_qemu(firmware_boot("", tpm.qemu_devices()));
  ASSERT_TRUE(run.reported()) << run.describe() << "\nswtpm: " << tpm.log();
  const KernelReport &report = *run.report;
  ASSERT_TRUE(report.has("tpm_log_size")) << report.line << "\nswtpm: " << tpm.log();
  EXPECT_EQ(report.number("tpm_log_format"), 2u);
  // Nothing had gone to the final-events table when the log was fetched.
  EXPECT_EQ(report.number("tpm_final_events_size"), 0u);

  // PCR 0, EV_NO_ACTION, and the Spec ID signature over a zero digest.
  const std::vector<uint32_t> first = report.numbers("tpm_first_event");
  ASSERT_EQ(first.size(), 3u);
  EXPECT_EQ(first[0], 0u);
  EXPECT_EQ(first[1], EV_NO_ACTION);
  EXPECT_EQ(report.fields.at("tpm_spec_id_event"), "yes");
  const std::vector<uint32_t> digests = report.numbers("tpm_digests");
  EXPECT_NE(std::find(digests.begin(), digests.end(), SHA256_DIGEST), digests.end())
      << report.line;

  // The firmware's measurements follow, and the copy holds all of them.
  EXPECT_GT(report.number("tpm_events"), 2u);
  EXPECT_EQ(report.number("tpm_walk_end"), report.number("tpm_log_size"));
  EXPECT_EQ(run.serial.find("ERROR"), std::string::npos) << run.serial;
}

}  // namespace
