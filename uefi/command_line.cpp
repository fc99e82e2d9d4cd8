#include "uefi/command_line.h"

#include "lib/char_class.h"
#include "uefi/console/format_print.h"
#include "uefi/console/log.h"
#include "uefi/system_table.h"

namespace {

bool is_high_surrogate(CHAR16 unit) { return unit >= 0xd800 && unit <= 0xdbff; }
bool is_low_surrogate(CHAR16 unit) { return unit >= 0xdc00 && unit <= 0xdfff; }

// The UTF-8 length of the load options as the formatter writes them, cut
// before the last whitespace outside double quotes when the text would
// reach COMMAND_LINE_LIMIT bytes, so that no argument is cut in two.
int32_t converted_length(const CHAR16 *units, UINT32 unit_count) {
  int32_t count = 0;
  int32_t safe_cut = 0;
  bool quoted = false;
  for (UINT32 i = 0; i < unit_count;) {
    CHAR16 unit = units[i];
    if (unit == 0 || unit == u'\n') break;
    if (unit < 0x80) {
      if (unit == u'"') quoted = !quoted;
      else if (!quoted && is_space(static_cast<char>(unit))) safe_cut = count;
      count += 1;
      i += 1;
    } else if (unit < 0x800) {
      count += 2;
      i += 1;
    } else if (is_high_surrogate(unit)) {
      if (i + 1 == unit_count) break;  // half a pair at the very end is dropped
      bool pair = is_low_surrogate(units[i + 1]);
      count += pair ? 4 : 3;
      i += pair ? 2 : 1;
    } else {
      count += 3;
      i += 1;
    }
    if (count >= static_cast<int32_t>(COMMAND_LINE_LIMIT)) {
      log_print(LOG_ERROR "ERROR: Command line is too long: truncated to %d bytes\n", safe_cut);
      return safe_cut;
    }
  }
  return count;
}

}  // namespace

char *convert_command_line(const EFI_LOADED_IMAGE_PROTOCOL *loaded_image, UINT32 *size) {
  const CHAR16 *options = static_cast<const CHAR16 *>(loaded_image->LoadOptions);
  UINT32 unit_count = loaded_image->LoadOptionsSize / sizeof(CHAR16);
  int32_t count = options ? converted_length(options, unit_count) : 0;

  VOID *buffer;
  UINT32 buffer_size = static_cast<UINT32>(count) + 1;
  if (system_table->BootServices->AllocatePool(EfiLoaderData, buffer_size, &buffer) != EFI_SUCCESS)
    return nullptr;
  char *command_line = static_cast<char *>(buffer);
  format_print(command_line, buffer_size, "%.*ls", count, options);
  *size = buffer_size;
  return command_line;
}
