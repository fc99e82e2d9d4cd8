// The initial RAM disk that /chosen names: its bounds, and whether the
// test's RAM disk lies there whole (initrd=ok). A UEFI boot without one says
// initrd=none; other boots add nothing.
#include "tests/kernel/checks/initrd_format.h"
#include "tests/kernel/checks/kernel_check.h"
#include "tests/kernel/device_tree.h"

namespace {

uint32_t read_le32(const volatile uint8_t *bytes) {
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
         uint32_t{bytes[3]} << 24;
}

// What the RAM disk between `start` and `end` looks like.
const char *ram_disk_verdict(uint64_t start, uint64_t end) {
  if (end >> 32 != 0 || end < start || end - start < RAM_DISK_HEADER_SIZE) return "bad_bounds";
  const auto *disk = reinterpret_cast<const volatile uint8_t *>(static_cast<uint32_t>(start));
  const uint32_t length = static_cast<uint32_t>(end - start);
  for (uint32_t i = 0; i < sizeof RAM_DISK_MAGIC; ++i)
    if (disk[i] != RAM_DISK_MAGIC[i]) return "bad_magic";
  if (read_le32(disk + RAM_DISK_LENGTH_OFFSET) != length) return "bad_length";
  if (ram_disk_checksum(disk + RAM_DISK_HEADER_SIZE, length - RAM_DISK_HEADER_SIZE) !=
      read_le32(disk + RAM_DISK_CHECKSUM_OFFSET))
    return "bad_checksum";
  return "ok";
}

}  // namespace

void check_initrd(ReportLine &report, const EntryState &state) {
  DeviceTree tree(state.r2);
  if (!tree.valid()) return;
  const TreeProperty start = tree.property("/chosen", "velto,initrd-start");
  const TreeProperty end = tree.property("/chosen", "velto,initrd-end");
  if (!start.found() && !end.found()) {
    if (tree.property("/chosen", "velto,uefi-system-table").found()) report.add_text("initrd", "none");
    return;
  }
  report.add_hex("initrd_start", static_cast<uint32_t>(start.number()));
  report.add_hex("initrd_end", static_cast<uint32_t>(end.number()));
  // The UEFI road writes both as 64-bit numbers.
  const bool wide = start.length == 8 && end.length == 8;
  report.add_text("initrd", wide ? ram_disk_verdict(start.number(), end.number()) : "bad_bounds");
}
