#include "tests/uefi_files_boot/files_boot_fixtures.h"

#include <cstdio>
#include <stdexcept>

#include "tests/harness/fat_disk_image.h"
#include "tests/kernel/checks/initrd_format.h"
#include "tests/kernel/checks/tree_marker.h"
#include "tests/legacy_boot/boot_image_fixtures.h"

namespace {

constexpr uint32_t SECTOR = 512;
// The partition starts 1 MiB into the disk, as partitioning tools place it.
constexpr uint32_t FIRST_SECTOR = 2048;
constexpr uint32_t DISK_SIGNATURE = 0x564c5445;

// Where U-Boot is given the boot option's bytes and the boot order: RAM
// that it leaves alone until it is told to use it.
constexpr uint32_t BOOT_OPTION_ADDRESS = 0x48000000, BOOT_ORDER_ADDRESS = 0x48001000;

void put_le(std::vector<uint8_t> &out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void put_le32(uint8_t *at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

void put_utf16(std::vector<uint8_t> &out, const std::string &ascii, bool terminated) {
  for (char c : ascii) put_le(out, static_cast<uint8_t>(c), 2);
  if (terminated) put_le(out, 0, 2);
}

// A device-path node: type, sub-type, 16-bit length, data.
void put_node(std::vector<uint8_t> &out, uint8_t type, uint8_t sub_type,
              const std::vector<uint8_t> &data) {
  out.push_back(type);
  out.push_back(sub_type);
  put_le(out, 4 + data.size(), 2);
  out.insert(out.end(), data.begin(), data.end());
}

// Hard drive (media, sub-type 1) of an MBR partition, then the file path
// (media, sub-type 4): the short form that starts at the partition.
void put_file_on_partition(std::vector<uint8_t> &out, const DiskPartition &partition,
                           const std::string &path) {
  std::vector<uint8_t> drive;
  put_le(drive, 1, 4);
  put_le(drive, partition.first_sector, 8);
  put_le(drive, partition.sectors, 8);
  put_le(drive, partition.disk_signature, 4);
  put_le(drive, 0, 12);
  drive.push_back(1);  // MBR
  drive.push_back(1);  // 32-bit signature
  put_node(out, 4, 1, drive);
  std::vector<uint8_t> file;
  put_utf16(file, path, true);
  put_node(out, 4, 4, file);
}

// The initrd vendor-media node: VELTO_EFI_INITRD_MEDIA_GUID in UEFI order.
const std::vector<uint8_t> INITRD_MEDIA_GUID = {0x27, 0xe4, 0x68, 0x55, 0xfc, 0x68, 0x3d, 0x4f,
                                                0xac, 0x74, 0xca, 0x55, 0x52, 0x31, 0xcc, 0x68};
const std::vector<uint8_t> END_OF_INSTANCE = {0x7f, 0x01, 0x04, 0x00};
const std::vector<uint8_t> END_OF_PATH = {0x7f, 0xff, 0x04, 0x00};

std::string hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", value);
  return text;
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
  write_bytes(path, disk);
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
  write_bytes(first, std::vector<uint8_t>(bytes.begin(), bytes.begin() + at));
  write_bytes(second, std::vector<uint8_t>(bytes.begin() + at, bytes.end()));
}

DiskPartition write_partitioned_disk(const std::string &file_system, const std::string &disk) {
  std::vector<uint8_t> contents = read_bytes(file_system);
  if (contents.size() % SECTOR != 0) throw std::invalid_argument("not whole sectors: " + file_system);
  DiskPartition partition{FIRST_SECTOR, static_cast<uint32_t>(contents.size() / SECTOR),
                          DISK_SIGNATURE};
  std::vector<uint8_t> image(FIRST_SECTOR * SECTOR);
  put_le32(&image[0x1b8], partition.disk_signature);
  uint8_t *entry = &image[0x1be];
  entry[4] = 0x0e;  // FAT16 with LBA addressing
  put_le32(entry + 8, partition.first_sector);
  put_le32(entry + 12, partition.sectors);
  image[510] = 0x55;
  image[511] = 0xaa;
  image.insert(image.end(), contents.begin(), contents.end());
  write_bytes(disk, image);
  return partition;
}

std::vector<uint8_t> boot_option_with_initrd(const DiskPartition &partition,
                                             const std::string &image, const std::string &initrd,
                                             const std::string &options) {
  std::vector<uint8_t> paths;
  put_file_on_partition(paths, partition, image);
  paths.insert(paths.end(), END_OF_INSTANCE.begin(), END_OF_INSTANCE.end());
  put_node(paths, 4, 3, INITRD_MEDIA_GUID);
  put_file_on_partition(paths, partition, initrd);
  paths.insert(paths.end(), END_OF_PATH.begin(), END_OF_PATH.end());

  std::vector<uint8_t> option;
  put_le(option, 1, 4);  // LOAD_OPTION_ACTIVE
  put_le(option, paths.size(), 2);
  put_utf16(option, "velto", true);
  option.insert(option.end(), paths.begin(), paths.end());
  put_utf16(option, options, false);
  return option;
}

QemuBoot u_boot_commands(const std::string &disk_image, const std::vector<std::string> &commands) {
  QemuBoot boot;
  boot.bios = U_BOOT_QEMU_ARM;
  boot.extra_args = fat_disk_qemu_args(disk_image);
  boot.serial_input = {{"Hit any key to stop autoboot", " "}};
  for (const std::string &command : commands) boot.serial_input.push_back({"=> ", command + "\r"});
  boot.time_limit = std::chrono::seconds(30);
  return boot;
}

QemuBoot u_boot_manager_boot(const std::string &disk_image, const std::string &boot_option) {
  QemuBoot boot = u_boot_commands(
      disk_image,
      {"setenv -e -nv -bs -rt -i " + hex(BOOT_OPTION_ADDRESS) + ":" +
           hex(static_cast<uint32_t>(read_bytes(boot_option).size())) + " Boot0001",
       "setenv -e -nv -bs -rt -i " + hex(BOOT_ORDER_ADDRESS) + ":2 BootOrder", "bootefi bootmgr"});
  boot.loader_files.push_back({boot_option, BOOT_OPTION_ADDRESS});
  boot.loader_words.push_back({1, BOOT_ORDER_ADDRESS});  // BootOrder: 0x0001 alone
  return boot;
}
