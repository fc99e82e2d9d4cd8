#include "tests/efi_double/load_file2_double.h"

#include <string.h>

#include "tests/efi_double/firmware.h"
#include "tests/efi_double/handle_database_double.h"

namespace efi_double {

LoadFile2Double::LoadFile2Double(Firmware &firmware, const std::vector<UINT8> &content)
    : deliver(content.size()), firmware_(firmware), content_(content), shape_() {
  shape_.protocol.LoadFile = load_file;
  shape_.self = this;
}

EFI_STATUS EFIAPI LoadFile2Double::load_file(EFI_LOAD_FILE2_PROTOCOL *protocol,
                                             EFI_DEVICE_PATH_PROTOCOL *path, BOOLEAN boot_policy,
                                             UINTN *size, VOID *buffer) {
  LoadFile2Double &self = *reinterpret_cast<Shape *>(protocol)->self;
  if (!path || !size) {
    self.firmware_.report("LoadFile: NULL path or size");
    return EFI_INVALID_PARAMETER;
  }
  self.calls_.push_back({device_path_nodes(path), boot_policy, *size, buffer != nullptr});
  if (!buffer) {
    if (self.size_query_answer == EFI_BUFFER_TOO_SMALL) *size = self.content_.size();
    return self.size_query_answer;
  }
  if (self.load_answer != EFI_SUCCESS) return self.load_answer;
  if (*size < self.deliver) {
    self.firmware_.report("LoadFile: buffer smaller than the file");
    return EFI_BUFFER_TOO_SMALL;
  }
  memcpy(buffer, self.content_.data(), self.deliver);
  *size = self.deliver;
  return EFI_SUCCESS;
}

}  // namespace efi_double
