// Whether UEFI Secure Boot is in force, from the firmware's variables and
// the shim loader's own switch.
#pragma once

#include "uefi/efi/types.h"

enum SecureBootState : UINT32 {
  SECURE_BOOT_UNKNOWN = 1,
  SECURE_BOOT_DISABLED = 2,
  SECURE_BOOT_ENABLED = 3,
};

SecureBootState get_secure_boot_state();
