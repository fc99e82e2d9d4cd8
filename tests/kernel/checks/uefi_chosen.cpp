// What the UEFI road wrote into /chosen for the kernel, besides the memory
// map: the command line as its length and FNV-1a hash (report values hold
// no blanks, a command line usually does), and the system table with its
// signature and the firmware vendor it names. Nothing is added on any other
// road.
#include "tests/kernel/checks/kernel_check.h"
#include "tests/kernel/little_endian.h"
#include "tests/kernel/uefi_memory_map.h"
#include "tests/kernel/uefi_tables.h"

namespace {

constexpr uint32_t FIRMWARE_VENDOR = 24;  // pointer to UTF-16 text
constexpr unsigned VENDOR_SHOWN = 24;

uint32_t fnv1a(const char *text, uint32_t *length) {
  uint32_t hash = 0x811c9dc5;
  uint32_t n = 0;
  for (; text[n] != '\0'; ++n) hash = (hash ^ static_cast<uint8_t>(text[n])) * 0x01000193;
  *length = n;
  return hash;
}

// The vendor's text in ASCII, blanks and anything outside the printable
// range as '_', cut after VENDOR_SHOWN characters. The pointer may have
// become a virtual one.
void vendor_text(const DeviceTree &tree, const uint8_t *system_table, char *out) {
  uint64_t address = UefiMemoryMap(tree).physical_address(read_le32(system_table + FIRMWARE_VENDOR));
  const uint8_t *units =
      address >> 32 != 0 ? nullptr : reinterpret_cast<const uint8_t *>(static_cast<uint32_t>(address));
  unsigned n = 0;
  for (; units != nullptr && n < VENDOR_SHOWN; ++n) {
    uint32_t unit = uint32_t{units[2 * n]} | uint32_t{units[2 * n + 1]} << 8;
    if (unit == 0) break;
    out[n] = unit > 0x20 && unit < 0x7f && unit != '=' ? static_cast<char>(unit) : '_';
  }
  out[n] = '\0';
}

}  // namespace

void check_uefi_chosen(ReportLine &report, const EntryState &state) {
  DeviceTree tree(state.r2);
  const uint8_t *system_table = uefi_system_table(tree);
  if (system_table == nullptr) return;

  const char *bootargs = tree.property("/chosen", "bootargs").text();
  if (bootargs == nullptr) {
    report.add_text("bootargs", "none");
  } else {
    uint32_t length = 0;
    uint32_t hash = fnv1a(bootargs, &length);
    report.add_hex("bootargs_length", length);
    report.add_hex("bootargs_fnv1a", hash);
  }

  report.add_hex("uefi_system_table", reinterpret_cast<uint32_t>(system_table));
  bool signed_table = uefi_system_table_signed(system_table);
  report.add_text("uefi_system_table_signature", signed_table ? "ok" : "bad");
  if (!signed_table) return;
  char vendor[VENDOR_SHOWN + 1];
  vendor_text(tree, system_table, vendor);
  report.add_text("firmware_vendor", vendor);
}
