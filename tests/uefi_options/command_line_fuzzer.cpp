// The command-line path from the fuzzer's bytes: the bytes are the load
// options (UTF-16, any size), converted to the command line, which is then
// parsed, as the UEFI entry does, against a 64-bit firmware double.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "tests/efi_double/firmware.h"
#include "uefi/command_line.h"
#include "uefi/features/graphics_option.h"
#include "uefi/option_state.h"
#include "uefi/options.h"
#include "uefi/system_table.h"

namespace {

// True when `text` is well-formed UTF-8 (what the formatter writes).
bool is_utf8(const unsigned char *s) {
  while (*s) {
    unsigned length = *s < 0x80 ? 1 : (*s & 0xe0) == 0xc0 ? 2 : (*s & 0xf0) == 0xe0 ? 3
                                   : (*s & 0xf8) == 0xf0 ? 4 : 0;
    if (length == 0) return false;
    for (unsigned i = 1; i < length; ++i)
      if ((s[i] & 0xc0) != 0x80) return false;
    s += length;
  }
  return true;
}

void check(bool condition) {
  if (!condition) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > 8192) return 0;
  efi_double::Firmware firmware;
  system_table = firmware.system_table();
  log_level = 7;
  graphics_request = {};

  std::vector<char16_t> units(size / 2 + 1);
  memcpy(units.data(), data, size);
  EFI_LOADED_IMAGE_PROTOCOL image = {};
  image.LoadOptions = size ? units.data() : nullptr;
  image.LoadOptionsSize = static_cast<UINT32>(size);

  UINT32 line_size = 0;
  char *line = convert_command_line(&image, &line_size);
  check(line != nullptr);
  check(line_size >= 1 && line_size <= COMMAND_LINE_LIMIT);
  check(firmware.pool.allocation(line).size == line_size);
  check(strlen(line) < line_size);
  check(is_utf8(reinterpret_cast<const unsigned char *>(line)));

  std::vector<char> before(line, line + line_size);
  check(parse_options(line) == EFI_SUCCESS);
  check(memcmp(before.data(), line, line_size) == 0);
  check(log_level == 7 || log_level == 4 || log_level == 10);
  check(graphics_request.kind <= GRAPHICS_REQUEST_LIST);

  parse_video_option(line);
  check(graphics_request.kind <= GRAPHICS_REQUEST_LIST);

  firmware.boot_services.FreePool(line);
  check(firmware.pool.live_count() == 0);
  check(firmware.problems().empty());
  system_table = nullptr;
  return 0;
}
