// Whether the kernel's image, padding included, is the one the build made.
#include "tests/kernel/checks/kernel_check.h"
#include "tests/kernel/image_checksum.h"

void check_image_checksum(ReportLine &report, const EntryState &state) {
  const auto *header = reinterpret_cast<const TestKernelHeader *>(state.entry);
  report.add_hex("size", header->image_size);
  // entry.S hands on 0 for a size that cannot be right; reading that far
  // could leave the RAM.
  bool ok = state.image_size != 0 &&
            test_kernel_image_checksum(reinterpret_cast<const uint32_t *>(state.entry),
                                       state.image_size / 4) == header->checksum;
  report.add_text("checksum", ok ? "ok" : "bad");
}
