// Files named on the command line, loaded from the boot image's volume into
// one run of pages, each file right behind the one before it.
#include "uefi/features/dtb_files.h"

#include "lib/string_routines.h"
#include "uefi/command_line.h"
#include "uefi/console/log.h"
#include "uefi/efi/loaded_image.h"
#include "uefi/efi/simple_file_system.h"
#include "uefi/pages.h"
#include "uefi/system_table.h"

namespace {

// The file-information record and room for a name of 256 units behind its
// fixed part, for what GetInfo says about the file. The name to open is
// built apart from it, so that a message can still name the file as given
// once GetInfo has filled the record.
constexpr UINT32 FILE_INFO_BUFFER_SIZE = 0x250;
constexpr UINT32 FILE_NAME_MAX_UNITS = 255;

// Page arithmetic above this size would wrap.
constexpr UINT32 LARGEST_BUFFER = 0xfffff000u;

struct Remainder {
  const CHAR16 *text;
  UINT32 units;
};

// Pages held for the files loaded so far: `size` bytes at `address` (0 while
// nothing is held), spanning exactly the pages needed for `size`.
struct LoadBuffer {
  UINT32 address;
  UINT32 size;
};

UINT32 round_up_to_page(UINT32 size) { return (size + 4095u) & ~4095u; }

bool is_separator(CHAR16 unit) { return unit == u'/' || unit == u'\\'; }

bool ends_name(CHAR16 unit) { return unit == 0 || unit == u' ' || unit == u'\n'; }

// Finds the next item behind the prefix anywhere in the remainder and builds
// its name in `name` (at most 255 units and a NUL), firmware style: leading
// separators dropped, '/' turned into '\'. The remainder moves behind what
// the item used. False when no item follows.
bool take_next_item(Remainder &rest, const CHAR16 *prefix, INT32 prefix_size, CHAR16 *name) {
  if (prefix_size < 0) {
    return false;
  }
  const UINT32 prefix_units = static_cast<UINT32>(prefix_size) / 2;
  UINT32 i = prefix_units;
  while (i < rest.units &&
         memcmp(rest.text + (i - prefix_units), prefix, static_cast<size_t>(prefix_size)) != 0) {
    ++i;
  }
  if (i >= rest.units) {
    return false;
  }
  while (i < rest.units && is_separator(rest.text[i])) {
    ++i;
  }
  UINT32 copied = 0;
  while (copied < FILE_NAME_MAX_UNITS && i < rest.units) {
    const CHAR16 unit = rest.text[i++];
    if (ends_name(unit)) {
      break;
    }
    name[copied++] = unit == u'/' ? u'\\' : unit;
  }
  name[copied] = 0;
  rest.text += i;
  rest.units -= i;
  return true;
}

EFI_STATUS open_volume(EFI_HANDLE device, EFI_FILE_PROTOCOL **volume) {
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *file_system = nullptr;
  EFI_STATUS status = system_table->BootServices->HandleProtocol(
      device, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, reinterpret_cast<VOID **>(&file_system));
  if (status != EFI_SUCCESS) {
    log_print(LOG_ERROR "ERROR: Failed to handle fs_proto\n");
    return status;
  }
  status = file_system->OpenVolume(file_system, volume);
  if (status != EFI_SUCCESS) {
    log_print(LOG_ERROR "ERROR: Failed to open volume\n");
  }
  return status;
}

// Makes the buffer hold `file_size` more bytes: new pages, below the soft
// limit when it can, only when the page count has to rise; the earlier files
// move along.
EFI_STATUS grow_buffer(LoadBuffer &buffer, UINT32 file_size, UINT32 soft_limit,
                       UINT32 hard_limit) {
  if (file_size > LARGEST_BUFFER - buffer.size) {
    log_print(LOG_ERROR "ERROR: Failed to allocate memory for files\n");
    return EFI_OUT_OF_RESOURCES;
  }
  const UINT32 needed = buffer.size + file_size;
  if (round_up_to_page(needed) <= round_up_to_page(buffer.size)) {
    buffer.size = needed;
    return EFI_SUCCESS;
  }
  UINT32 address = 0;
  EFI_STATUS status;
  if (soft_limit < hard_limit) {
    status = allocate_pages_below(needed, &address, soft_limit);
    if (status == EFI_OUT_OF_RESOURCES) {
      status = allocate_pages_below(needed, &address, hard_limit);
    }
  } else {
    status = allocate_pages_below(needed, &address, hard_limit);
  }
  if (status != EFI_SUCCESS) {
    log_print(LOG_ERROR "ERROR: Failed to allocate memory for files\n");
    return status;
  }
  if (buffer.address != 0) {
    memcpy(reinterpret_cast<VOID *>(static_cast<UINTN>(address)),
           reinterpret_cast<const VOID *>(static_cast<UINTN>(buffer.address)), buffer.size);
    free_pages_range(buffer.size, buffer.address);
  }
  buffer.address = address;
  buffer.size = needed;
  return EFI_SUCCESS;
}

// Reads the whole file to `destination`, one request for all that remains
// each time. A read that makes no progress, or claims more than was asked
// for, fails: the loop could otherwise never end or run past the buffer.
EFI_STATUS read_file(EFI_FILE_PROTOCOL *file, UINT8 *destination, UINT32 size) {
  UINT32 remaining = size;
  while (remaining != 0) {
    UINTN count = remaining;
    EFI_STATUS status = file->Read(file, &count, destination);
    if (status == EFI_SUCCESS && (count == 0 || count > remaining)) {
      status = EFI_LOAD_ERROR;
    }
    if (status != EFI_SUCCESS) {
      log_print(LOG_ERROR "ERROR: Failed to read file\n");
      return status;
    }
    destination += count;
    remaining -= static_cast<UINT32>(count);
  }
  return EFI_SUCCESS;
}

// Appends the open file `name` to the buffer. On a failure the buffer keeps
// the size its pages are counted for, so that the caller frees them all.
EFI_STATUS append_file(EFI_FILE_PROTOCOL *file, const CHAR16 *name, EFI_FILE_INFO *info,
                       LoadBuffer &buffer, UINT32 soft_limit, UINT32 hard_limit) {
  UINTN info_size = FILE_INFO_BUFFER_SIZE;
  EFI_STATUS status = file->GetInfo(file, &EFI_FILE_INFO_ID, &info_size, info);
  if (status != EFI_SUCCESS) {
    log_print(LOG_ERROR "ERROR: Failed to get file info\n");
    return status;
  }
  // What Read gives of a folder are its directory records, not file bytes,
  // and its size says nothing about them.
  if (info->Attribute & EFI_FILE_DIRECTORY) {
    log_print(LOG_ERROR "ERROR: %ls is a folder, not a file\n", name);
    return EFI_INVALID_PARAMETER;
  }
  const UINT32 file_size = static_cast<UINT32>(info->FileSize);
  const UINT32 offset = buffer.size;
  status = grow_buffer(buffer, file_size, soft_limit, hard_limit);
  if (status != EFI_SUCCESS) {
    return status;
  }
  return read_file(file, reinterpret_cast<UINT8 *>(static_cast<UINTN>(buffer.address)) + offset,
                   file_size);
}

}  // namespace

EFI_STATUS load_cmdline_files(EFI_LOADED_IMAGE_PROTOCOL *loaded_image, const CHAR16 *prefix,
                              INT32 prefix_size, UINT32 soft_limit, UINT32 hard_limit,
                              UINT32 *out_addr, UINT32 *out_size) {
  if (out_addr == nullptr || out_size == nullptr) {
    return EFI_INVALID_PARAMETER;
  }
  const CHAR16 *options = static_cast<const CHAR16 *>(loaded_image->LoadOptions);
  UINT32 options_size = loaded_image->LoadOptionsSize;
  adjust_load_options(&options, &options_size);
  Remainder rest = {options, options_size / 2};

  CHAR16 name[FILE_NAME_MAX_UNITS + 1];
  alignas(8) UINT8 info_buffer[FILE_INFO_BUFFER_SIZE];
  EFI_FILE_INFO *info = reinterpret_cast<EFI_FILE_INFO *>(info_buffer);
  LoadBuffer buffer = {0, 0};
  EFI_FILE_PROTOCOL *volume = nullptr;
  EFI_STATUS status = EFI_SUCCESS;

  while (take_next_item(rest, prefix, prefix_size, name)) {
    if (volume == nullptr) {
      status = open_volume(loaded_image->DeviceHandle, &volume);
      if (status != EFI_SUCCESS) {
        return status;
      }
    }
    EFI_FILE_PROTOCOL *file = nullptr;
    status = volume->Open(volume, &file, name, EFI_FILE_MODE_READ, 0);
    if (status != EFI_SUCCESS) {
      log_print(LOG_ERROR "ERROR: Failed to open file: %ls\n", name);
      break;
    }
    status = append_file(file, name, info, buffer, soft_limit, hard_limit);
    file->Close(file);
    if (status != EFI_SUCCESS) {
      break;
    }
  }

  if (volume != nullptr) {
    volume->Close(volume);
  }
  if (status != EFI_SUCCESS) {
    free_pages_range(buffer.size, buffer.address);
    return status;
  }
  *out_addr = buffer.address;
  *out_size = buffer.size;
  return EFI_SUCCESS;
}
