// The test kernel started straight by QEMU's loader (no boot program): what
// it reports on the boards and processors the boot program supports, in HYP
// mode, padded to megabytes and with a damaged image.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "entry/arm_modes.h"
#include "tests/harness/qemu_boot.h"
#include "tests/harness/scratch_directory.h"
#include "tests/kernel/test_kernel_header.h"
#include "tools/test_kernel_size/test_kernel_image.h"

namespace {

std::vector<uint8_t> read_test_kernel() {
  std::ifstream in(TEST_KERNEL_BIN, std::ios::binary);
  EXPECT_TRUE(in) << TEST_KERNEL_BIN;
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string write_file(const ScratchDirectory &dir, const std::string &name,
                       const std::vector<uint8_t> &bytes) {
  std::string path = (dir.path() / name).string();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

void put_word(std::vector<uint8_t> &image, size_t offset, uint32_t value) {
  std::memcpy(image.data() + offset, &value, 4);
}

QemuRun boot_directly(const QemuMachine &machine, const std::string &kernel) {
  QemuBoot boot;
  boot.machine = machine;
  boot.kernel = kernel;
  return boot_under_qemu(boot);
}

// What every good boot of an image of `size` bytes reports.
void expect_sound_report(const QemuRun &run, const QemuMachine &machine, size_t size) {
  ASSERT_TRUE(run.reported()) << run.describe();
  const KernelReport &r = *run.report;
  EXPECT_EQ(r.number("r0"), 0u) << r.line;
  EXPECT_EQ(r.number("entry"), qemu_kernel_address(machine)) << r.line;
  EXPECT_EQ(r.number("size"), size) << r.line;
  EXPECT_EQ(r.fields.at("checksum"), "ok") << r.line;
}

}  // namespace

struct BoardCase {
  const char *name;
  QemuMachine machine;
  uint32_t machine_type;  // r1
  uint32_t boot_data;     // r2: the generated tree or the ATAG list
};

TEST(KernelBoot, ReportsTheEntryStateQemuHandsOver) {
  const BoardCase cases[] = {
      {"virt", machine_virt(), 0xffffffff, 0x48000000},
      {"versatilepb", machine_versatilepb(), 0x183, 0x100},
      {"vexpress-a9", machine_vexpress_a9(), 0x8e0, 0x60000100},
  };
  std::vector<uint8_t> kernel = read_test_kernel();
  for (const BoardCase &c : cases) {
    SCOPED_TRACE(c.name);
    QemuRun run = boot_directly(c.machine, TEST_KERNEL_BIN);
    expect_sound_report(run, c.machine, kernel.size());
    if (!run.report) continue;
    EXPECT_EQ(run.report->number("r1"), c.machine_type);
    EXPECT_EQ(run.report->number("r2"), c.boot_data);
    EXPECT_EQ(run.report->number("cpsr") & PSR_MODE_MASK, uint32_t(PSR_MODE_SVC));
    EXPECT_FALSE(run.report->has("hvbar")) << "HYP fields outside HYP mode";
  }
}

struct ProcessorCase {
  QemuMachine machine;
  uint32_t midr;
  uint32_t sctlr;
};

// Every processor model of the boot program's processor table that QEMU
// starts with a raw image: the kernel must run on each (ARMv4 code only)
// and read its identification and control registers.
TEST(KernelBoot, RunsOnEveryProcessorOfTheTable) {
  const ProcessorCase cases[] = {
      {machine_integratorcp("arm926"), 0x41069265, 0x00090078},
      {machine_integratorcp("arm946"), 0x41059461, 0x00000078},
      {machine_integratorcp("arm1026"), 0x4106a262, 0x00090078},
      {machine_integratorcp("arm1136-r2"), 0x4107b362, 0x00050078},
      {machine_integratorcp("arm1136"), 0x4117b363, 0x00050078},
      {machine_integratorcp("arm1176"), 0x410fb767, 0x00050078},
      {machine_realview_eb("arm11mpcore"), 0x410fb022, 0x00000000},
      {machine_virt("cortex-a7"), 0x410fc075, 0x00c50078},
      {machine_virt("cortex-a15"), 0x414fc0f0, 0x00c50078},
      {machine_vexpress_a15(), 0x414fc0f0, 0x00c50078},
      {machine_realview_eb("cortex-a8"), 0x410fc080, 0x00c50078},
      {machine_vexpress_a9(), 0x410fc090, 0x00c50078},
      {machine_integratorcp("cortex-r5"), 0x411fc153, 0x00000000},
      {machine_integratorcp("pxa255"), 0x69052d00, 0x00000078},
      {machine_integratorcp("pxa270"), 0x69054110, 0x00000078},
      {machine_integratorcp("sa1100"), 0x4401a11b, 0x00000070},
      {machine_integratorcp("sa1110"), 0x6901b119, 0x00000070},
      {machine_integratorcp("ti925t"), 0x54029252, 0x00000070},
  };
  size_t size = read_test_kernel().size();
  for (const ProcessorCase &c : cases) {
    SCOPED_TRACE(c.machine.board + " " + c.machine.cpu);
    QemuRun run = boot_directly(c.machine, TEST_KERNEL_BIN);
    expect_sound_report(run, c.machine, size);
    if (!run.report) continue;
    EXPECT_EQ(run.report->number("midr"), c.midr);
    EXPECT_EQ(run.report->number("sctlr"), c.sctlr);
  }
}

// Entered in HYP mode, the kernel reports HSCTLR, HVBAR and the eight words
// of the vector table there, which the loader placed at QEMU's reset HVBAR.
TEST(KernelBoot, InHypModeReportsTheHypVectorTable) {
  ScratchDirectory dir;
  const std::vector<uint32_t> table = {0xeafffffe, 0xeafffffe, 0xea000010, 0xeafffffe,
                                       0xeafffffe, 0xea00000b, 0xe1a00000, 0x12345678};
  std::vector<uint8_t> bytes(table.size() * 4);
  std::memcpy(bytes.data(), table.data(), bytes.size());
  QemuBoot boot;
  boot.machine = machine_virt_hyp();
  boot.kernel = TEST_KERNEL_BIN;
  boot.loader_files.push_back({write_file(dir, "vectors.bin", bytes), 0, false});
  QemuRun run = boot_under_qemu(boot);
  expect_sound_report(run, boot.machine, read_test_kernel().size());
  ASSERT_TRUE(run.report);
  EXPECT_EQ(run.report->number("cpsr") & PSR_MODE_MASK, uint32_t(PSR_MODE_HYP));
  EXPECT_EQ(run.report->number("hsctlr"), 0u);
  EXPECT_EQ(run.report->number("hvbar"), 0u);
  EXPECT_EQ(run.report->numbers("hvbar_table"), table);
}

// A kernel padded to megabytes checks all of itself and keeps its stack
// above the padding.
TEST(KernelBoot, PaddedKernelChecksItsWholeImage) {
  ScratchDirectory dir;
  const uint32_t size = 16u << 20;
  std::string padded = write_file(dir, "padded.bin", size_test_kernel(read_test_kernel(), size));
  expect_sound_report(boot_directly(machine_virt(), padded), machine_virt(), size);
}

struct DamageCase {
  const char *what;
  size_t offset;   // counted from the end when `from_end`
  bool from_end;
  bool header_size;  // write `value` as the image size instead of flipping a byte
  uint32_t value;
};

TEST(KernelBoot, DamagedImageReportsABadChecksum) {
  std::vector<uint8_t> kernel = read_test_kernel();
  const uint32_t size = 1u << 20;
  std::vector<uint8_t> sound = size_test_kernel(kernel, size);
  const uint32_t linked = test_kernel_linked_size(kernel);
  const DamageCase cases[] = {
      {"first padding byte", linked, false, false, 0x01},
      {"padding in the middle", size / 2 + 3, false, false, 0x80},
      {"last byte", 1, true, false, 0x10},
      {"checksum word", TEST_KERNEL_HEADER_CHECKSUM_OFFSET + 2, false, false, 0x04},
      {"image size one word short", 0, false, true, size - 8},
      {"image size not a multiple of 8", 0, false, true, size + 4},
      {"image size below the linked size", 0, false, true, linked - 8},
      {"image size beyond any RAM", 0, false, true, 0xfffffff8},
  };
  ScratchDirectory dir;
  for (const DamageCase &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> damaged = sound;
    if (c.header_size) {
      put_word(damaged, TEST_KERNEL_HEADER_IMAGE_SIZE_OFFSET, c.value);
    } else {
      damaged[c.from_end ? damaged.size() - c.offset : c.offset] ^= uint8_t(c.value);
    }
    QemuRun run = boot_directly(machine_virt(), write_file(dir, "damaged.bin", damaged));
    ASSERT_TRUE(run.reported()) << run.describe();
    EXPECT_EQ(run.report->fields.at("checksum"), "bad") << run.report->line;
  }
}
