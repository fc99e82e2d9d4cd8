// Taking and withdrawing the ScreenInfo record, the configuration table in
// which the graphics set-up describes the screen to the kernel.
#pragma once

#include "uefi/features/graphics_output.h"

// A 64-byte EfiRuntimeServicesData record, installed under
// VELTO_EFI_ARM_SCREEN_INFO_TABLE_GUID and not yet filled; NULL when it
// cannot be allocated or installed (nothing then stays taken).
ScreenInfo *alloc_screen_info();

// Withdraws the table and frees the record; NULL does nothing.
void free_screen_info(ScreenInfo *screen_info);
