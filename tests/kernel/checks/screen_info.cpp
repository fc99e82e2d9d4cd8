// The screen-information table of a UEFI boot, field by field at its byte
// offsets, and beside it what a QEMU ramfb device was actually programmed
// with (its "etc/ramfb" file of the firmware configuration device), so
// that the host can hold the table against the device. Nothing is added
// when the boot has no such table.
#include "tests/kernel/checks/kernel_check.h"
#include "tests/kernel/little_endian.h"
#include "tests/kernel/uefi_tables.h"

namespace {

constexpr UefiGuid SCREEN_INFO_TABLE = {
    0xe03fc20a, 0x85dc, 0x406e, {0xb9, 0x0e, 0x4a, 0xb5, 0x02, 0x37, 0x1d, 0x95}};

uint32_t read_le16(const uint8_t *bytes) { return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8; }


void add_screen_info(ReportLine &report, const uint8_t *screen) {
  report.add_hex("screen_video_type", screen[0x0f]);
  report.add_hex("screen_width", read_le16(screen + 0x12));
  report.add_hex("screen_height", read_le16(screen + 0x14));
  report.add_hex("screen_depth", read_le16(screen + 0x16));
  report.add_hex("screen_line_length", read_le16(screen + 0x24));
  report.add_hex("screen_fb_base", read_le32(screen + 0x18));
  report.add_hex("screen_fb_base_high", read_le32(screen + 0x3a));
  report.add_hex("screen_fb_size", read_le32(screen + 0x1c));
  // Per colour red, green, blue, reserved: size << 8 | position.
  uint32_t colours[4];
  for (int i = 0; i < 4; ++i) colours[i] = uint32_t{screen[0x26 + 2 * i]} << 8 | screen[0x27 + 2 * i];
  report.add_hex_list("screen_colours", colours, 4);
  report.add_hex("screen_pages", read_le16(screen + 0x32));
  report.add_hex("screen_flags", read_le32(screen + 0x36));
}

// QEMU's firmware configuration device on its MMIO interface: a data
// register at offset 0 and a big-endian selector at offset 8. Selecting an
// item is the one register write of the checks; no other check uses the
// device.
class FirmwareConfig {
 public:
  explicit FirmwareConfig(uint32_t base) : base_(base) {}

  void select(uint16_t key) {
    *reinterpret_cast<volatile uint16_t *>(base_ + 8) = static_cast<uint16_t>(key >> 8 | key << 8);
  }
  void read(uint8_t *bytes, uint32_t length) {
    for (uint32_t i = 0; i < length; ++i) bytes[i] = *reinterpret_cast<volatile uint8_t *>(base_);
  }
  uint32_t read_be32() {
    uint8_t bytes[4];
    read(bytes, 4);
    return ::read_be32(bytes);
  }

 private:
  uint32_t base_;
};

constexpr uint16_t FW_CFG_FILE_DIR = 0x19;
constexpr uint32_t FILE_NAME_SIZE = 56;
constexpr uint32_t RAMFB_CONFIG_SIZE = 28;  // addr u64, fourcc, flags, width, height, stride

// The ramfb configuration as the device holds it: address (two words),
// fourcc, width, height and stride; false without such a device.
bool read_ramfb_config(const DeviceTree &tree, uint32_t values[6]) {
  const uint32_t node = tree.node_by_compatible("qemu,fw-cfg-mmio");
  if (node == DeviceTree::NO_NODE) return false;
  TreeProperty reg = tree.property(node, "reg");
  if (reg.length != 16 || read_be32(reg.value) != 0) return false;  // two cells, below 4 GiB
  FirmwareConfig config(read_be32(reg.value + 4));
  config.select(FW_CFG_FILE_DIR);
  const uint32_t files = config.read_be32();
  for (uint32_t i = 0; i < files && i < 256; ++i) {
    uint8_t entry[8 + FILE_NAME_SIZE];
    config.read(entry, sizeof entry);
    if (!bytes_equal(entry + 8, "etc/ramfb", 10) || read_be32(entry) != RAMFB_CONFIG_SIZE)
      continue;
    config.select(static_cast<uint16_t>(entry[4] << 8 | entry[5]));
    uint8_t ramfb[RAMFB_CONFIG_SIZE];
    config.read(ramfb, sizeof ramfb);
    values[0] = read_be32(ramfb + 4);
    values[1] = read_be32(ramfb);
    values[2] = read_be32(ramfb + 8);
    values[3] = read_be32(ramfb + 16);
    values[4] = read_be32(ramfb + 20);
    values[5] = read_be32(ramfb + 24);
    return true;
  }
  return false;
}

}  // namespace

void check_screen_info(ReportLine &report, const EntryState &state) {
  const DeviceTree tree(state.r2);
  const uint8_t *screen = uefi_config_table(tree, SCREEN_INFO_TABLE);
  if (screen == nullptr) return;
  add_screen_info(report, screen);
  uint32_t ramfb[6];
  if (read_ramfb_config(tree, ramfb)) report.add_hex_list("ramfb", ramfb, 6);
}
