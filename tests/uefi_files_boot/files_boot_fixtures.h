// Files for the boots that hand the boot program a RAM disk or device trees
// of the test's own, and the boot of an image from a FAT disk through the
// UEFI shell of qemu-efi-arm.
#pragma once

#include <cstdint>
#include <string>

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

// qemu-efi-arm started with `disk_image` as its only disk and no -kernel:
// the boot manager goes straight to the UEFI shell, which runs the disk's
// startup.nsh once a key has cut its countdown short.
QemuBoot shell_boot_from_disk(const std::string &disk_image);
