// Text output to the firmware's console. Text is UTF-8 everywhere in the
// boot program and becomes UTF-16 only here.
#pragma once

#include "uefi/efi/types.h"

// Hands one NUL-terminated UTF-16 piece to ConOut->OutputString.
EFI_STATUS console_write_utf16(const CHAR16 *text);

// Writes UTF-8 text, a carriage return before every line feed, in pieces of
// at most 127 units. A byte that starts no valid character shows as the
// character of its own value. Printing never fails for the caller.
void console_write(const char *text);
