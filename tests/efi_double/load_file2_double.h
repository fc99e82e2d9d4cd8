// EFI_LOAD_FILE2_PROTOCOL of the double, serving one file: the size query
// answers EFI_BUFFER_TOO_SMALL with the announced size unless the test says
// otherwise; the load copies up to `deliver` bytes of the content.
#pragma once

#include <vector>

#include "uefi/efi/load_file2.h"

namespace efi_double {

class Firmware;

class LoadFile2Double {
 public:
  struct Call {
    std::vector<UINT8> remaining_path;  // the nodes of the FilePath argument
    BOOLEAN boot_policy;
    UINTN buffer_size;
    bool has_buffer;
  };

  LoadFile2Double(Firmware &firmware, const std::vector<UINT8> &content);
  LoadFile2Double(const LoadFile2Double &) = delete;
  LoadFile2Double &operator=(const LoadFile2Double &) = delete;

  EFI_LOAD_FILE2_PROTOCOL *protocol() { return &shape_.protocol; }
  const std::vector<Call> &calls() const { return calls_; }

  EFI_STATUS size_query_answer = EFI_BUFFER_TOO_SMALL;
  EFI_STATUS load_answer = EFI_SUCCESS;
  UINTN deliver;  // bytes a successful load transfers, at most the content

 private:
  struct Shape {
    EFI_LOAD_FILE2_PROTOCOL protocol;
    LoadFile2Double *self;
  };

  static EFI_STATUS EFIAPI load_file(EFI_LOAD_FILE2_PROTOCOL *protocol,
                                     EFI_DEVICE_PATH_PROTOCOL *path, BOOLEAN boot_policy,
                                     UINTN *size, VOID *buffer);

  Firmware &firmware_;
  std::vector<UINT8> content_;
  std::vector<Call> calls_;
  Shape shape_;
};

}  // namespace efi_double
