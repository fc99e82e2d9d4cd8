/*
 * Serves read-only access to files held in memory through UEFI protocol structs. OpenVolume hands
 * out a root, Open on the root looks up a name, and the handle it gives serves GetInfo, Read and
 * Close. Each protocol struct is the first member of a shape that also points to its
 * FileSystemDouble, so a service reaches its state by casting the protocol pointer, and several
 * volumes can exist side by side. Handles point into the files and folders maps, so an entry must
 * stay there while a handle to it is in use.
 */
#include "tests/efi_double/file_system_double.h"

#include <string.h>

#include "tests/efi_double/firmware.h"

namespace efi_double {

FileSystemDouble::FileSystemDouble(Firmware &firmware) : firmware_(firmware), volume_() {
  volume_.protocol.OpenVolume = open_volume;
  volume_.self = this;
}

unsigned FileSystemDouble::open_handles() const {
  unsigned count = 0;
  for (const FileShape &file : handles_) count += !file.closed;
  return count;
}

// The protocol pointer stays valid as more handles are made, because push_back on a deque does not
// move existing elements. Both arguments NULL make a root.
EFI_FILE_PROTOCOL *FileSystemDouble::hand_out(const std::vector<UINT8> *content,
                                              const UINT64 *folder_size) {
  // The braces zero the whole shape, so a File service not assigned below is a null pointer,
  // position starts at 0 and closed is false.
  handles_.push_back(FileShape{});
  FileShape &file = handles_.back();
  file.protocol.Open = open;
  file.protocol.Close = close;
  file.protocol.Read = read;
  file.protocol.GetInfo = get_info;
  file.self = this;
  file.content = content;
  file.folder_size = folder_size;
  return &file.protocol;
}

// The cast relies on protocol being the first member of FileShape. A closed handle is reported but
// still returned, which works because closed entries stay in handles_; a second Close is reported
// this way too.
FileSystemDouble::FileShape &FileSystemDouble::file_of(EFI_FILE_PROTOCOL *protocol) {
  FileShape &file = *reinterpret_cast<FileShape *>(protocol);
  if (file.closed) file.self->firmware_.report("File protocol used after Close");
  return file;
}

EFI_STATUS EFIAPI FileSystemDouble::open_volume(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *protocol,
                                                EFI_FILE_PROTOCOL **root) {
  FileSystemDouble &self = *reinterpret_cast<VolumeShape *>(protocol)->self;
  ++self.volume_opens_;
  EFI_STATUS failure = self.open_volume_plan.next();
  if (failure != EFI_SUCCESS) return failure;
  *root = self.hand_out(nullptr);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FileSystemDouble::open(EFI_FILE_PROTOCOL *protocol, EFI_FILE_PROTOCOL **file,
                                         const CHAR16 *name, UINT64 mode, UINT64 attributes) {
  FileShape &directory = file_of(protocol);
  FileSystemDouble &self = *directory.self;
  // Only a root has neither content nor folder_size, so opening relative to a file or folder is
  // refused.
  if (directory.content || directory.folder_size || !file || !name || mode != EFI_FILE_MODE_READ ||
      attributes != 0) {
    self.firmware_.report("Open: not a read-only open from the root");
    return EFI_INVALID_PARAMETER;
  }
  // Recorded before the plan and the lookup, so opened() also lists names that failed or do not
  // exist.
  self.opened_.emplace_back(name);
  EFI_STATUS failure = self.open_plan.next();
  if (failure != EFI_SUCCESS) return failure;
  // Folders are searched first, so a folder hides a file of the same name.
  auto folder = self.folders.find(name);
  if (folder != self.folders.end()) {
    *file = self.hand_out(nullptr, &folder->second);
    return EFI_SUCCESS;
  }
  auto it = self.files.find(name);
  if (it == self.files.end()) return EFI_NOT_FOUND;
  *file = self.hand_out(&it->second);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FileSystemDouble::close(EFI_FILE_PROTOCOL *protocol) {
  FileShape &file = file_of(protocol);
  file.closed = true;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FileSystemDouble::read(EFI_FILE_PROTOCOL *protocol, UINTN *size,
                                         VOID *buffer) {
  FileShape &file = file_of(protocol);
  FileSystemDouble &self = *file.self;
  if (file.folder_size) {
    self.firmware_.report("Read: of a folder, whose directory records are no file bytes");
    return EFI_INVALID_PARAMETER;
  }
  if (!file.content || !size || !buffer) {
    self.firmware_.report("Read: not a file, or NULL argument");
    return EFI_INVALID_PARAMETER;
  }
  // The count as asked for, before the end of the file or a limit reduces it.
  self.read_requests_.push_back(*size);
  EFI_STATUS failure = self.read_plan.next();
  if (failure != EFI_SUCCESS) return failure;
  // At position 8 of a 10-byte file, a request for 4 gives 2. At the end the count is 0 with
  // EFI_SUCCESS, which is how UEFI signals the end of a file. The subtraction needs position to
  // stay within the size, so a file must not be shortened while it is open.
  UINTN count = std::min<UINTN>(*size, file.content->size() - file.position);
  // Each Read that gets this far uses up one limit. With the single limit 3, two requests for 10
  // on a 10-byte file give 3 and then 7 bytes.
  if (!self.read_limits.empty()) {
    count = std::min(count, self.read_limits.front());
    self.read_limits.pop_front();
  }
  memcpy(buffer, file.content->data() + file.position, count);
  file.position += count;
  *size = count;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FileSystemDouble::get_info(EFI_FILE_PROTOCOL *protocol, const EFI_GUID *type,
                                             UINTN *size, VOID *buffer) {
  FileShape &file = file_of(protocol);
  FileSystemDouble &self = *file.self;
  // Files and folders are both accepted; a root is not.
  if (!(file.content || file.folder_size) || !type || !same_guid(*type, EFI_FILE_INFO_ID) || !size) {
    self.firmware_.report("GetInfo: not file information of a file");
    return EFI_INVALID_PARAMETER;
  }
  EFI_STATUS failure = self.get_info_plan.next();
  if (failure != EFI_SUCCESS) return failure;
  // The name is not kept; an empty one follows the fixed part.
  const UINTN needed = offsetof(EFI_FILE_INFO, FileName) + sizeof(CHAR16);
  // Callers usually ask with size 0 first to learn the size. The buffer is not touched on this
  // path, and both calls count in get_info_plan.
  if (*size < needed) {
    *size = needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  EFI_FILE_INFO *info = static_cast<EFI_FILE_INFO *>(buffer);
  // The zeroes also form the empty name's terminator and leave the times and, for a file, the
  // attributes at 0.
  memset(info, 0, needed);
  info->Size = needed;
  info->FileSize = file.folder_size ? *file.folder_size : file.content->size();
  // Rounds up to a multiple of 512: 512 stays 512, 513 becomes 1024, and 0 stays 0.
  info->PhysicalSize = (info->FileSize + 511) & ~UINT64{511};
  if (file.folder_size) info->Attribute = EFI_FILE_DIRECTORY;
  *size = needed;
  return EFI_SUCCESS;
}

}  // namespace efi_double
