// The initial RAM disk, fetched from whoever serves Load File 2 on the
// initrd vendor-media device path.
#include "uefi/features/initrd.h"

#include "uefi/console/log.h"
#include "uefi/efi/device_path.h"
#include "uefi/efi/load_file2.h"
#include "uefi/pages.h"
#include "uefi/system_table.h"

namespace {

// Vendor-media node with VELTO_EFI_INITRD_MEDIA_GUID, then the end node.
alignas(4) constexpr UINT8 initrd_device_path[24] = {
    0x04, 0x03, 0x14, 0x00,
    0x27, 0xe4, 0x68, 0x55, 0xfc, 0x68, 0x3d, 0x4f,
    0xac, 0x74, 0xca, 0x55, 0x52, 0x31, 0xcc, 0x68,
    0x7f, 0xff, 0x04, 0x00,
};

// Nobody offering a RAM disk, or no room for it, means booting without one.
EFI_STATUS absent_or_failed(EFI_STATUS status, UINT32 *out_addr, UINT32 *out_size) {
  if (status == EFI_NOT_FOUND) {
    *out_addr = 0;
    *out_size = 0;
    return EFI_SUCCESS;
  }
  return status;
}

}  // namespace

EFI_STATUS load_initrd(EFI_LOADED_IMAGE_PROTOCOL *, UINT32 *out_addr, UINT32 *out_size,
                       UINT32, UINT32 hard_limit) {
  if (out_addr == nullptr || out_size == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  EFI_BOOT_SERVICES *boot = system_table->BootServices;

  // The firmware only reads the path; it moves our pointer to what remains.
  EFI_DEVICE_PATH_PROTOCOL *path = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(
      const_cast<UINT8 *>(initrd_device_path));
  EFI_HANDLE handle = nullptr;
  EFI_STATUS status = boot->LocateDevicePath(&EFI_LOAD_FILE2_PROTOCOL_GUID, &path, &handle);
  if (status != EFI_SUCCESS) {
    return absent_or_failed(status, out_addr, out_size);
  }
  EFI_LOAD_FILE2_PROTOCOL *load_file = nullptr;
  status = boot->HandleProtocol(handle, &EFI_LOAD_FILE2_PROTOCOL_GUID,
                                reinterpret_cast<VOID **>(&load_file));
  if (status != EFI_SUCCESS) {
    return absent_or_failed(status, out_addr, out_size);
  }

  UINTN size = 0;
  if (load_file->LoadFile(load_file, path, EFI_FALSE, &size, nullptr) != EFI_BUFFER_TOO_SMALL) {
    return EFI_LOAD_ERROR;
  }
  UINT32 address = 0;
  status = allocate_pages_below(static_cast<UINT32>(size), &address, hard_limit);
  if (status != EFI_SUCCESS) {
    return absent_or_failed(status, out_addr, out_size);
  }
  UINTN loaded = size;
  status = load_file->LoadFile(load_file, path, EFI_FALSE, &loaded,
                               reinterpret_cast<VOID *>(static_cast<UINTN>(address)));
  if (status != EFI_SUCCESS) {
    free_pages_range(static_cast<UINT32>(size), address);
    return EFI_LOAD_ERROR;
  }
  *out_addr = address;
  *out_size = static_cast<UINT32>(loaded);
  log_print(LOG_INFO "Loaded initrd from VELTO_EFI_INITRD_MEDIA_GUID device path\n");
  return EFI_SUCCESS;
}
