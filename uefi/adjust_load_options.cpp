#include "uefi/command_line.h"

// Firmware on 32-bit Arm hands the load options over as the command line
// itself, with nothing in front of it to strip, so both stay as they are.
void adjust_load_options(const CHAR16 **load_options, UINT32 *load_options_size) {
  (void)load_options;
  (void)load_options_size;
}
