// Benchmark, not a test: wall time from QEMU's start to the test kernel's
// report for a 16 MiB kernel, booted through the boot image (decompression
// included) and started uncompressed by QEMU's own loader, in one run.
//
//   build/tests/legacy_boot/legacy_boot_benchmark [SIZE_MIB]
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "tests/harness/qemu_boot.h"
#include "tests/legacy_boot/boot_image_fixtures.h"

namespace {

double seconds_to_report(const std::string &kernel) {
  QemuBoot boot;
  boot.kernel = kernel;
  boot.time_limit = std::chrono::milliseconds(120000);
  auto start = std::chrono::steady_clock::now();
  QemuRun run = boot_under_qemu(boot);
  auto end = std::chrono::steady_clock::now();
  if (!run.reported() || run.report->fields.at("checksum") != "ok") {
    std::fprintf(stderr, "boot of %s failed:\n%s\n", kernel.c_str(), run.describe().c_str());
    std::exit(1);
  }
  return std::chrono::duration<double>(end - start).count();
}

}  // namespace

int main(int argc, char **argv) {
  uint32_t mib = argc > 1 ? static_cast<uint32_t>(std::atoi(argv[1])) : 16;
  uint32_t size = mib << 20;
  std::string image = boot_image_of_test_kernel(size);
  std::string raw = test_kernel_file(size);
  // One warm-up each, so that both start from the page cache.
  seconds_to_report(raw);
  seconds_to_report(image);
  double through_image = seconds_to_report(image);
  double uncompressed = seconds_to_report(raw);
  std::printf("kernel %u MiB, boot image %zu bytes\n", mib, read_bytes(image).size());
  std::printf("through the boot image: %.3f s\n", through_image);
  std::printf("uncompressed by QEMU:   %.3f s\n", uncompressed);
  std::printf("ratio: %.2f, boot program's share: %.0f%%\n", through_image / uncompressed,
              100.0 * (through_image - uncompressed) / through_image);
  return 0;
}
