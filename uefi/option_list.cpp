#include "lib/string_routines.h"
#include "uefi/options.h"

bool option_list_has(const char *list, const char *name) {
  UINTN length = strlen(name);
  for (const char *item = list; *item != '\0';) {
    if (strncmp(item, name, length) == 0 && (item[length] == ',' || item[length] == '\0'))
      return true;
    const char *comma = strchr(item, ',');
    if (!comma) break;
    item = comma + 1;
  }
  return false;
}
