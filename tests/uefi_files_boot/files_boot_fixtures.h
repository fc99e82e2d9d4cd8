// Files for the boots that hand the boot program a RAM disk or device trees
// of the test's own, and the boot of an image from a FAT disk through the
// UEFI shell of qemu-efi-arm.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/harness/qemu_boot.h"

// A RAM disk of `length` bytes (at least its 16-byte header) in the format
// that the test kernel checks in place (tests/kernel/checks/initrd_format.h).
void write_ram_disk(const std::string &path, uint32_t length);

// Device-tree source of a tree that carries the test kernel's marker
// `marker` and, when `pattern_length` is not 0, that many pattern bytes
// (tests/kernel/checks/tree_marker.h). It has no /chosen of its own.
std::string marked_tree_source(const std::string &marker, uint32_t pattern_length = 0);

// Writes the first `at` bytes of `file` to `first` and the rest to `second`.
void split_file(const std::string &file, uint32_t at, const std::string &first,
                const std::string &second);

// Partition 1 of an MBR-partitioned disk, as a hard-drive device path names
// it.
struct DiskPartition {
  uint32_t first_sector = 0;
  uint32_t sectors = 0;
  uint32_t disk_signature = 0;
};

// Writes a disk whose one MBR partition holds the file system image
// `file_system`, for firmware that finds files by a hard-drive device path.
DiskPartition write_partitioned_disk(const std::string &file_system, const std::string &disk);

// A UEFI boot option (EFI_LOAD_OPTION) that starts `image` from the
// partition with the UTF-16 form of `options` as its load options, and
// names `initrd` on the same partition behind the initrd vendor-media node,
// which is where U-Boot's boot manager looks for the file it serves through
// Load File 2. Paths are '\'-separated from the root.
std::vector<uint8_t> boot_option_with_initrd(const DiskPartition &partition,
                                             const std::string &image, const std::string &initrd,
                                             const std::string &options);

// U-Boot with `disk_image` as its virtio disk: its autoboot is stopped and
// `commands` are typed at its prompt, each once the prompt has come back.
QemuBoot u_boot_commands(const std::string &disk_image, const std::vector<std::string> &commands);

// U-Boot's boot manager started on the boot option in the file
// `boot_option`, which becomes Boot0001 and the whole BootOrder.
QemuBoot u_boot_manager_boot(const std::string &disk_image, const std::string &boot_option);
