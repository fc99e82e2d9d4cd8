#include "uefi/options.h"

#include "lib/char_class.h"
#include "lib/string_routines.h"
#include "uefi/command_line.h"
#include "uefi/features/graphics_option.h"
#include "uefi/option_state.h"
#include "uefi/system_table.h"

namespace {

// Only a "video" value with this head is for the EFI framebuffer.
constexpr char VIDEO_EFIFB[] = "efifb:";

// The items of one "efi" option: the first two are decided anew by every
// such option, the others change only when their item is there.
void apply_efi_items(const char *items) {
  flag_nochunk = option_list_has(items, "nochunk");
  flag_novamap = option_list_has(items, "novamap");
  flag_nosoftreserve = false;
  if (option_list_has(items, "disable_early_pci_dma")) flag_disable_pci_dma = true;
  if (option_list_has(items, "no_disable_early_pci_dma")) flag_disable_pci_dma = false;
  if (option_list_has(items, "debug")) log_level = LOG_LEVEL_VERBOSE;
}

void apply_option(const char *name, const char *value) {
  if (strcmp(name, "nokaslr") == 0) {
    flag_nokaslr = true;
  } else if (strcmp(name, "quiet") == 0) {
    log_level = LOG_LEVEL_QUIET;
  } else if (strcmp(name, "noinitrd") == 0) {
    flag_noinitrd = true;
  } else if (strcmp(name, "efi") == 0) {
    if (value) apply_efi_items(value);
  } else if (strcmp(name, "video") == 0) {
    if (value && starts_with(value, VIDEO_EFIFB)) parse_video_option(value + sizeof(VIDEO_EFIFB) - 1);
  }
}

}  // namespace

EFI_STATUS parse_options(const char *command_line) {
  if (!command_line) return EFI_SUCCESS;

  // The tokenizer writes into the text, so it works on a copy.
  UINTN length = strnlen(command_line, COMMAND_LINE_LIMIT - 1);
  EFI_BOOT_SERVICES *services = system_table->BootServices;
  VOID *buffer;
  EFI_STATUS status = services->AllocatePool(EfiLoaderData, length + 1, &buffer);
  if (status != EFI_SUCCESS) return status;
  char *copy = static_cast<char *>(buffer);
  memcpy(copy, command_line, length);
  copy[length] = '\0';

  for (char *rest = skip_spaces(copy); *rest != '\0';) {
    char *name;
    char *value;
    rest = next_argument(rest, &name, &value);
    if (!value && strcmp(name, "--") == 0) break;
    apply_option(name, value);
  }

  services->FreePool(copy);
  return EFI_SUCCESS;
}
