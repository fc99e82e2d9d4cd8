// A FAT file system image for firmware that boots from a disk: files copied
// in from the host at chosen paths, and optionally a startup.nsh at its root
// for the UEFI shell to run. Made with mtools; the image carries no partition
// table, which the firmware reads as one file system over the whole disk.
//
//   make_fat_disk_image(dir / "disk.img", {{"EFI/BOOT/BOOTARM.EFI", image}});
//   boot.extra_args = fat_disk_qemu_args(dir / "disk.img");
#pragma once

#include <string>
#include <vector>

#include "tests/harness/qemu_boot.h"

struct FatDiskFile {
  std::string disk_path;  // '/'-separated from the root; directories are made as needed
  std::string host_file;  // empty: disk_path is a folder, made empty
};

// Writes the image to `image_path`, replacing any file there. Throws
// std::runtime_error when a tool fails or a host file cannot be read.
void make_fat_disk_image(const std::string &image_path, const std::vector<FatDiskFile> &files,
                         const std::string &startup_script = "");

// The QEMU arguments that attach the image to -M virt as a virtio disk.
std::vector<std::string> fat_disk_qemu_args(const std::string &image_path);

// qemu-efi-arm starting from the disk with no pause: its boot manager
// without a splash wait, and the shell's five-second countdown before
// startup.nsh cut short by a key.
QemuBoot aavmf_shell_boot(const std::string &image_path);

// A startup.nsh that runs `command`, then switches the firmware off (which
// ends QEMU): the script's second line shows that the command gave the
// shell control back.
std::string startup_script_then_off(const std::string &command);
constexpr char SHELL_SWITCH_OFF[] = "reset -s";
