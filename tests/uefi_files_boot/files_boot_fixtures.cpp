#include "tests/uefi_files_boot/files_boot_fixtures.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "tests/harness/fat_disk_image.h"
#include "tests/kernel/checks/initrd_format.h"
#include "tests/kernel/checks/tree_marker.h"
#include "tests/legacy_boot/boot_image_fixtures.h"

namespace {

void write_file(const std::string &path, const uint8_t *bytes, size_t size) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes), std::streamsize(size));
  if (!out) throw std::runtime_error("cannot write " + path);
}

void put_le32(uint8_t *at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

void write_ram_disk(const std::string &path, uint32_t length) {
  if (length < RAM_DISK_HEADER_SIZE) throw std::invalid_argument("RAM disk shorter than its header");
  std::vector<uint8_t> disk(length);
  for (uint32_t i = RAM_DISK_HEADER_SIZE; i < length; ++i)
    disk[i] = static_cast<uint8_t>((i * 7 + 3) ^ (i >> 9));
  for (uint32_t i = 0; i < sizeof RAM_DISK_MAGIC; ++i) disk[i] = RAM_DISK_MAGIC[i];
  put_le32(&disk[RAM_DISK_LENGTH_OFFSET], length);
  put_le32(&disk[RAM_DISK_CHECKSUM_OFFSET],
           ram_disk_checksum(&disk[RAM_DISK_HEADER_SIZE], length - RAM_DISK_HEADER_SIZE));
  write_file(path, disk.data(), disk.size());
}

std::string marked_tree_source(const std::string &marker, uint32_t pattern_length) {
  std::string source = "/dts-v1/;\n/ {\n  #address-cells = <2>;\n  #size-cells = <2>;\n  " +
                       std::string(TREE_MARKER_PROPERTY) + " = \"" + marker + "\";\n";
  if (pattern_length != 0) {
    source += "  " + std::string(TREE_PATTERN_PROPERTY) + " = [";
    for (uint32_t i = 0; i < pattern_length; ++i) {
      char byte[4];
      std::snprintf(byte, sizeof byte, "%02x ", tree_pattern_byte(i));
      source += byte;
    }
    source += "];\n";
  }
  return source + "};\n";
}

void split_file(const std::string &file, uint32_t at, const std::string &first,
                const std::string &second) {
  std::vector<uint8_t> bytes = read_bytes(file);
  if (at > bytes.size()) throw std::invalid_argument("split beyond the end of " + file);
  write_file(first, bytes.data(), at);
  write_file(second, bytes.data() + at, bytes.size() - at);
}

QemuBoot shell_boot_from_disk(const std::string &disk_image) {
  QemuBoot boot;
  boot.uefi_firmware = true;
  boot.extra_args = fat_disk_qemu_args(disk_image);
  // No wait in the boot manager before it starts its first boot option.
  boot.extra_args.insert(boot.extra_args.end(), {"-boot", "menu=on,splash-time=0"});
  // Any key but ESC ends the shell's five-second countdown and runs the
  // script at once.
  boot.serial_input = {{"to skip", "x"}};
  boot.time_limit = std::chrono::seconds(30);
  return boot;
}
