// The device tree that the firmware hands over in its configuration table.
#pragma once

#include "uefi/efi/types.h"

// The firmware's tree when it has one with a valid header, with its total
// size written to *size; NULL (and *size untouched) otherwise. The tree stays
// the firmware's.
const VOID *get_firmware_device_tree(UINT32 *size);
