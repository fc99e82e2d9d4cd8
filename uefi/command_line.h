// Turning the UTF-16 load options of the image into the UTF-8 command line.
#pragma once

#include "uefi/efi/loaded_image.h"
#include "uefi/efi/types.h"

// The UTF-8 command line stays below this many bytes: 1023 and its NUL.
constexpr UINT32 COMMAND_LINE_LIMIT = 1024;

// Returns the command line in an EfiLoaderData pool buffer that the caller
// frees with FreePool, and its buffer size (text and NUL, at least 1) in
// *size; NULL when the buffer cannot be allocated. A text that would reach
// COMMAND_LINE_LIMIT bytes is cut before its last unquoted whitespace.
char *convert_command_line(const EFI_LOADED_IMAGE_PROTOCOL *loaded_image, UINT32 *size);

// The hook through which a platform may rewrite the raw load options before
// they are searched; on 32-bit Arm they are used as the firmware gives them.
void adjust_load_options(const CHAR16 **load_options, UINT32 *load_options_size);
