#include "lib/char_class.h"
#include "uefi/options.h"

char *next_argument(char *text, char **name, char **value) {
  bool quoted = *text == '"';
  if (quoted) ++text;
  bool in_quotes = quoted;

  // The argument ends at a NUL, or at whitespace outside double quotes. Its
  // first '=' splits it, but not as its first byte.
  UINTN end = 0;
  UINTN equals = 0;
  for (; text[end] != '\0' && (in_quotes || !is_space(text[end])); ++end) {
    if (equals == 0 && text[end] == '=') {
      equals = end;  // at index 0 this records nothing
    } else if (text[end] == '"') {
      in_quotes = !in_quotes;
    }
  }

  *name = text;
  *value = nullptr;
  if (equals != 0) {
    text[equals] = '\0';
    *value = text + equals + 1;
    if (**value == '"') {
      ++*value;
      if (text[end - 1] == '"') text[end - 1] = '\0';
    }
  }
  if (quoted && end > 0 && text[end - 1] == '"') text[end - 1] = '\0';

  char *rest = text + end;
  if (*rest != '\0') *rest++ = '\0';
  return skip_spaces(rest);
}
