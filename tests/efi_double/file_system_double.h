// A volume of the double behind EFI_SIMPLE_FILE_SYSTEM_PROTOCOL: a flat set
// of named files and folders, opened for reading through the File
// protocol's Open, GetInfo, Read and Close. A folder's GetInfo has the
// directory attribute; reading one is recorded as a problem, since what it
// gives are directory records, not file bytes. Every file and root handed
// out is tracked, so a test can see what was left open.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "tests/efi_double/failure_plan.h"
#include "uefi/efi/simple_file_system.h"

namespace efi_double {

class Firmware;

class FileSystemDouble {
 public:
  explicit FileSystemDouble(Firmware &firmware);
  FileSystemDouble(const FileSystemDouble &) = delete;
  FileSystemDouble &operator=(const FileSystemDouble &) = delete;

  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *protocol() { return &volume_.protocol; }

  std::map<std::u16string, std::vector<UINT8>> files;
  // Folders by name, with the FileSize that their GetInfo reports.
  std::map<std::u16string, uint64_t> folders;
  // Bytes that successive Read calls deliver at most (then: all asked for).
  std::deque<UINTN> read_limits;

  // Names given to Open, in order, and the counts asked of Read.
  const std::vector<std::u16string> &opened() const { return opened_; }
  const std::vector<UINTN> &read_requests() const { return read_requests_; }
  unsigned volume_opens() const { return volume_opens_; }
  // Roots and files handed out and not yet closed.
  unsigned open_handles() const;

  FailurePlan open_volume_plan;
  FailurePlan open_plan;
  FailurePlan get_info_plan;
  FailurePlan read_plan;

 private:
  struct VolumeShape {
    EFI_SIMPLE_FILE_SYSTEM_PROTOCOL protocol;
    FileSystemDouble *self;
  };
  struct FileShape {
    EFI_FILE_PROTOCOL protocol;
    FileSystemDouble *self;
    const std::vector<UINT8> *content;  // NULL for the root and folders
    const UINT64 *folder_size;          // set for folders
    UINTN position;
    bool closed;
  };

  EFI_FILE_PROTOCOL *hand_out(const std::vector<UINT8> *content,
                              const UINT64 *folder_size = nullptr);
  static FileShape &file_of(EFI_FILE_PROTOCOL *protocol);
  static EFI_STATUS EFIAPI open_volume(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *protocol,
                                       EFI_FILE_PROTOCOL **root);
  static EFI_STATUS EFIAPI open(EFI_FILE_PROTOCOL *protocol, EFI_FILE_PROTOCOL **file,
                                const CHAR16 *name, UINT64 mode, UINT64 attributes);
  static EFI_STATUS EFIAPI close(EFI_FILE_PROTOCOL *protocol);
  static EFI_STATUS EFIAPI read(EFI_FILE_PROTOCOL *protocol, UINTN *size, VOID *buffer);
  static EFI_STATUS EFIAPI get_info(EFI_FILE_PROTOCOL *protocol, const EFI_GUID *type,
                                    UINTN *size, VOID *buffer);

  Firmware &firmware_;
  VolumeShape volume_;
  std::deque<FileShape> handles_;
  std::vector<std::u16string> opened_;
  std::vector<UINTN> read_requests_;
  unsigned volume_opens_ = 0;
};

}  // namespace efi_double
