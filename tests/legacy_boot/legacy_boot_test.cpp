// The boot image started by QEMU's own loader, as a boot loader starts it:
// at offset 0 with the machine type in r1 and an ATAG list or device tree in
// r2, with kernels small enough to be written below the running image and
// large enough that the image must first move itself out of the way.
#include <gtest/gtest.h>

#include "tests/harness/qemu_boot.h"
#include "tests/legacy_boot/boot_image_fixtures.h"
#include "tests/legacy_boot/kernel_entry_checks.h"

namespace {

constexpr uint32_t TEXT_OFFSET = 0x8000;
constexpr uint32_t LARGE_KERNEL = 4u << 20;
constexpr uint32_t VIRT_TREE = 0x48000000;  // where QEMU puts its tree for 256 MiB
constexpr uint32_t VERSATILE_MACHINE = 0x183, VERSATILE_ATAGS = 0x100;
constexpr uint32_t INTEGRATOR_MACHINE = 0x113, INTEGRATOR_ATAGS = 0x100;
// A tree for the boards with RAM at 0; QEMU's loader rewrites its memory
// node to the board's RAM.
constexpr const char *LOW_RAM_TREE =
    "/dts-v1/; / { #address-cells = <1>; #size-cells = <1>; model = \"velto-test\";"
    " memory { device_type = \"memory\"; reg = <0x0 0x8000000>; }; };";

// Boots with LOW_RAM_TREE through QEMU's -dtb: the kernel gets the tree,
// not the board's ATAG list, and runs at the start of RAM + TEXT_OFFSET.
void expect_boot_with_low_ram_tree(QemuBoot boot, uint32_t machine_type, uint32_t atags,
                                   const std::string &name) {
  boot.dtb = compile_device_tree(LOW_RAM_TREE, name);
  QemuRun run = boot_under_qemu(boot);
  ASSERT_TRUE(run.reported()) << run.describe();
  const KernelReport &report = *run.report;
  EXPECT_NE(report.number("r2"), atags);
  EXPECT_EQ(report.number("boot_data_word"), 0xd00dfeedu) << "r2 points at the tree";
  expect_svc_entry(report, {machine_type, report.number("r2"), boot.machine.ram_start + TEXT_OFFSET});
}

struct SizeCase {
  const char *name;
  uint32_t kernel_size;  // 0: the test kernel as built
  bool relocates;
};

const SizeCase kSizes[] = {{"small", 0, false}, {"large", LARGE_KERNEL, true}};

class LegacyBoot : public ::testing::TestWithParam<SizeCase> {
 protected:
  std::string image() { return boot_image_of_test_kernel(GetParam().kernel_size); }

  // Checks that the case's kernel really does (or does not) overlap the
  // running code, so that both paths of the self-relocation are taken.
  void expect_relocation_path(const std::string &img, uint32_t load, uint32_t entry) {
    uint32_t kernel_end = entry + static_cast<uint32_t>(
                                      read_bytes(test_kernel_file(GetParam().kernel_size)).size());
    bool overlaps = kernel_end > load + image_symbols(img).at("common_boot_path");
    ASSERT_EQ(overlaps, GetParam().relocates);
  }
};

TEST_P(LegacyBoot, VirtWithQemusDeviceTree) {
  QemuBoot boot;
  boot.kernel = image();
  uint32_t entry = boot.machine.ram_start + TEXT_OFFSET;
  expect_relocation_path(boot.kernel, qemu_kernel_address(boot.machine), entry);
  QemuRun run = boot_under_qemu(boot);
  ASSERT_TRUE(run.reported()) << run.describe();
  expect_svc_entry(*run.report, {0xffffffff, VIRT_TREE, entry});
}

TEST_P(LegacyBoot, VersatileWithAtagList) {
  QemuBoot boot;
  boot.machine = machine_versatilepb();
  boot.kernel = image();
  uint32_t entry = boot.machine.ram_start + TEXT_OFFSET;
  expect_relocation_path(boot.kernel, qemu_kernel_address(boot.machine), entry);
  QemuRun run = boot_under_qemu(boot);
  ASSERT_TRUE(run.reported()) << run.describe();
  expect_svc_entry(*run.report, {VERSATILE_MACHINE, VERSATILE_ATAGS, entry});
}

TEST_P(LegacyBoot, VersatileWithDeviceTree) {
  QemuBoot boot;
  boot.machine = machine_versatilepb();
  boot.kernel = image();
  expect_boot_with_low_ram_tree(boot, VERSATILE_MACHINE, VERSATILE_ATAGS, "versatile");
}

TEST_P(LegacyBoot, HypModeBootEntersTheKernelInHypMode) {
  QemuBoot boot;
  boot.machine = machine_virt_hyp();
  boot.kernel = image();
  uint32_t load = qemu_kernel_address(boot.machine), entry = boot.machine.ram_start + TEXT_OFFSET;
  expect_relocation_path(boot.kernel, load, entry);
  QemuRun run = boot_under_qemu(boot);
  ASSERT_TRUE(run.reported()) << run.describe();
  // After a relocation the vectors are those of the copy past the kernel.
  uint32_t runs_at = load;
  if (GetParam().relocates)
    runs_at = relocated_image_base(
        boot.kernel, entry + uint32_t(read_bytes(test_kernel_file(GetParam().kernel_size)).size()));
  expect_hyp_entry(*run.report, {0xffffffff, VIRT_TREE, entry}, boot.kernel,
                   runs_at + image_symbols(boot.kernel).at("kernel_entry_hyp_vectors"));
}

INSTANTIATE_TEST_SUITE_P(KernelSizes, LegacyBoot, ::testing::ValuesIn(kSizes),
                         [](const auto &info) { return std::string(info.param.name); });

// ARMv4 cores, which know neither bx nor clz, boot with a device tree in r2
// as with an ATAG list.
class Armv4CoreBoot : public ::testing::TestWithParam<const char *> {};

TEST_P(Armv4CoreBoot, IntegratorWithDeviceTree) {
  QemuBoot boot;
  boot.machine = machine_integratorcp(GetParam());
  boot.kernel = boot_image_of_test_kernel();
  expect_boot_with_low_ram_tree(boot, INTEGRATOR_MACHINE, INTEGRATOR_ATAGS, "integrator");
}

INSTANTIATE_TEST_SUITE_P(Cores, Armv4CoreBoot, ::testing::Values("sa1100", "sa1110"),
                         [](const auto &info) { return std::string(info.param); });

// A damaged payload must stop the boot: no kernel runs and the processor
// loops in place.
TEST(LegacyBootFailure, CorruptPayloadHaltsInPlace) {
  std::string image = boot_image_of_test_kernel();
  auto symbols = image_symbols(image);
  uint32_t middle = (symbols.at("payload_start") + symbols.at("payload_end")) / 2;
  QemuBoot boot;
  boot.kernel = corrupted_copy(image, middle, "corrupt-payload.img");
  boot.time_limit = std::chrono::milliseconds(8000);
  HaltObservation halt = observe_halt(boot);
  EXPECT_FALSE(halt.run.report.has_value()) << halt.run.describe();
  EXPECT_TRUE(halt.stays_in_place()) << std::hex << halt.first.pc << " " << halt.second.pc;
}

// The decoder's state does not fit a 4 KiB heap: the allocation fails and
// the boot halts before any kernel runs.
TEST(LegacyBootFailure, HeapTooSmallHaltsInPlace) {
  QemuBoot boot;
  boot.kernel = boot_image_of_test_kernel(0, {"--test-heap-size", "0x1000"});
  boot.time_limit = std::chrono::milliseconds(8000);
  HaltObservation halt = observe_halt(boot);
  EXPECT_FALSE(halt.run.report.has_value()) << halt.run.describe();
  EXPECT_TRUE(halt.stays_in_place()) << std::hex << halt.first.pc << " " << halt.second.pc;
}

// U-Boot (u-boot-qemu's qemu_arm) takes the image from QEMU's firmware
// configuration device and starts it with bootz; its machine type is 0.
TEST(LegacyBootUBoot, BootzStartsTheImage) {
  QemuBoot boot;
  boot.bios = U_BOOT_QEMU_ARM;
  boot.kernel = boot_image_of_test_kernel();
  boot.time_limit = std::chrono::milliseconds(30000);
  QemuRun run = boot_under_qemu(boot);
  ASSERT_TRUE(run.reported()) << run.describe();
  EXPECT_NE(run.serial.find("Starting kernel"), std::string::npos) << run.serial;
  const KernelReport &report = *run.report;
  EXPECT_EQ(report.number("boot_data_word"), 0xd00dfeedu) << "U-Boot hands over its tree";
  expect_svc_entry(report, {0, report.number("r2"), boot.machine.ram_start + TEXT_OFFSET});
}

}  // namespace
