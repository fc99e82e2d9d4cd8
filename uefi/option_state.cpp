#include "uefi/option_state.h"

// Load values; the command line changes them once, in order.
int32_t log_level = 7;
bool flag_nokaslr = true;
bool flag_nosoftreserve = false;
bool flag_noinitrd = false;
bool flag_nochunk = false;
bool flag_novamap = false;
bool flag_disable_pci_dma = false;
