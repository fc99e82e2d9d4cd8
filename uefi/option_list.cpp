#include "lib/string_routines.h"
#include "uefi/options.h"

bool option_list_has(const char *list, const char *name) {
  UINTN length = strlen(name);
  for (const char *item = list; *item != '\0';) {
    bool begins_with_name = strncmp(item, name, length) == 0;
    if (begins_with_name && (item[length] == ',' || item[length] == '\0')) return true;
    const char *comma = strchr(begins_with_name ? item + length : item, ',');
    if (!comma) break;
    item = comma + 1;
  }
  return false;
}
