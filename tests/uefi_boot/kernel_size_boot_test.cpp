// Kernels at the edge of what the UEFI road reserves for them, started by
// qemu-efi-arm's shell from a FAT disk: the kernel image and its
// zero-initialised data get the 32 MiB - 0x5000 from the kernel execution
// address to the end of the reserve. A kernel that fits boots, and the map it
// is handed calls all of its bytes loader data; one that does not is refused
// with both sizes before anything is taken for it, and the shell goes on
// with the script's next line. The kernels are padded with one repeated
// block, so that even 63 MiB compress and decode in about a second: these
// boots are about size, not about decoding.
#include <gtest/gtest.h>

#include <cstdint>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include "tests/harness/fat_disk_image.h"
#include "tests/harness/qemu_boot.h"
#include "tests/harness/scratch_directory.h"
#include "tests/kernel/test_kernel_header.h"
#include "tests/legacy_boot/boot_image_fixtures.h"
#include "tests/uefi_boot/uefi_boot_expectations.h"

namespace {

constexpr uint32_t ROOM = 0x2000000 - 0x5000;
constexpr uint32_t MIB = 1u << 20;
// The test kernel's zero-initialised area: its stack above the image.
constexpr uint32_t STACK = TEST_KERNEL_STACK_SIZE;
const char COMMAND[] = "fs0:\\velto.efi";

struct KernelCase {
  const char *name;
  uint32_t image_size;  // the kernel file's size: the image's size word
  uint32_t bss_size;    // as the builder records it
};

// The test kernel padded to `size` bytes; past its own limit of whole
// 8-byte words, one byte more that the kernel does not look at.
std::string kernel_of(uint32_t size) {
  const uint32_t padded = size / TEST_KERNEL_SIZE_ALIGN * TEST_KERNEL_SIZE_ALIGN;
  const std::string kernel = test_kernel_file(padded, TestKernelPadding::repeated);
  if (padded == size) return kernel;
  std::vector<uint8_t> bytes = read_bytes(kernel);
  bytes.resize(size, 0xa5);
  return fixture_file(bytes, "test-kernel-" + std::to_string(size) + "-repeated.bin");
}

const KernelCase KERNELS[] = {
    {"exactly_the_room", ROOM - STACK, STACK},
    {"one_byte_more_zero_initialised", ROOM - STACK, STACK + 1},
    {"one_byte_more_image", ROOM + 1, 0},
    {"40_mib", 40 * MIB, STACK},
    {"63_mib", 63 * MIB, STACK},
};
const unsigned MEMORY_MIB[] = {128, 256};

bool fits(const KernelCase &k) { return uint64_t{k.image_size} + k.bss_size <= ROOM; }

std::string refusal(const KernelCase &k) {
  return "EFI stub: ERROR: Kernel needs " + std::to_string(uint64_t{k.image_size} + k.bss_size) +
         " bytes (" + std::to_string(k.image_size) + " image + " + std::to_string(k.bss_size) +
         " zero-initialised), more than the " + std::to_string(ROOM) + " bytes reserved for it";
}

struct Boot {
  const KernelCase *kernel;
  QemuBoot boot;
  std::future<QemuRun> run;
};

// Every kernel at every memory size; the boots run side by side, each from
// a disk of its own.
TEST(UefiKernelSizeBoot, AKernelBootsExactlyWhenItFitsItsReserve) {
  ScratchDirectory scratch;
  // The kernels one after the other (two cases share one), their images
  // side by side: compressing takes a second or two each.
  std::vector<std::future<std::string>> images;
  for (const KernelCase &k : KERNELS) {
    images.push_back(std::async(std::launch::async, boot_image_of_kernel, kernel_of(k.image_size),
                                std::vector<std::string>{"--bss-size", std::to_string(k.bss_size)}));
  }
  std::vector<Boot> boots;
  for (size_t i = 0; i < std::size(KERNELS); ++i) {
    const KernelCase &k = KERNELS[i];
    const std::string image = images[i].get();
    for (unsigned memory : MEMORY_MIB) {
      // QEMU holds a disk for writing: one for each boot.
      const std::string disk =
          (scratch.path() / (std::string(k.name) + "-" + std::to_string(memory) + ".img")).string();
      make_fat_disk_image(disk, {{"velto.efi", image}}, startup_script_then_off(COMMAND));
      QemuBoot boot = aavmf_shell_boot(disk);
      boot.machine.memory_mib = memory;
      boots.push_back({&k, boot, {}});
    }
  }
  for (Boot &b : boots) b.run = std::async(std::launch::async, boot_under_qemu, b.boot);

  for (Boot &b : boots) {
    const KernelCase &k = *b.kernel;
    SCOPED_TRACE(std::string(k.name) + " at " + std::to_string(b.boot.machine.memory_mib) + " MiB");
    const QemuRun run = b.run.get();
    if (fits(k))
      expect_uefi_boot(run, b.boot, {"svc-mmu-on", "EDK_II", COMMAND, RuntimeLayout::window});
    else
      expect_refused_from_shell(run, refusal(k), "EFI stub: ERROR: Failed to relocate kernel");
  }
}

}  // namespace
