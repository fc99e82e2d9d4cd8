// Parsing the UEFI command line into the option state (option_state.h) and
// the graphics request.
#pragma once

#include "uefi/efi/types.h"

// Applies the options of `command_line` (may be NULL) in order. Works on a
// pool copy of at most 1023 bytes; keeps no pointer into the line. Fails
// only when that copy cannot be allocated, then nothing is applied.
EFI_STATUS parse_options(const char *command_line);

// Splits the argument at `text` (writable, not beginning with whitespace)
// into *name and *value (NULL when it has no '='), writing NUL bytes into
// the text; removes the double quotes around a value or a quoted argument.
// Returns the start of the next argument, or the terminating NUL.
char *next_argument(char *text, char **name, char **value);

// True when one of the comma-separated items of `list` equals `name`.
bool option_list_has(const char *list, const char *name);
