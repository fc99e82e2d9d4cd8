// The boot-wide option state that the command line sets and that later steps
// of the UEFI road read. The load values stand in option_state.cpp.
#pragma once

#include <stdint.h>

// A message of level L is shown only when L < log_level; one without level
// whenever log_level is 0 or more.
extern int32_t log_level;

extern bool flag_nokaslr;          // accepted; changes nothing
extern bool flag_nosoftreserve;    // has no effect
extern bool flag_noinitrd;         // no initial RAM disk is loaded
extern bool flag_nochunk;          // accepted; changes nothing
extern bool flag_novamap;          // runtime services keep the flat mapping
extern bool flag_disable_pci_dma;  // PCI bus mastering is stopped before the exit

// The log levels that "quiet" and the "efi" item "debug" set.
constexpr int32_t LOG_LEVEL_QUIET = 4;
constexpr int32_t LOG_LEVEL_VERBOSE = 10;
