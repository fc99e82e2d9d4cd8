// Secure Boot state from the platform's "SecureBoot" and "SetupMode"
// variables and the shim loader's "MokSBStateRT".
#include "uefi/features/secure_boot.h"

#include "uefi/console/log.h"
#include "uefi/system_table.h"

namespace {

constexpr EFI_GUID EFI_GLOBAL_VARIABLE = {
    0x8be4df61, 0x93ca, 0x11d2, {0xaa, 0x0d, 0x00, 0xe0, 0x98, 0x03, 0x2b, 0x8c}};

// Vendor of the variables of the shim first-stage loader.
constexpr EFI_GUID MOK_VENDOR_GUID = {
    0x605dab50, 0xe046, 0x4300, {0xab, 0xb6, 0x3d, 0xd8, 0x10, 0xdd, 0x8b, 0x23}};

// Reads a one-byte variable into `value`; a longer one answers
// EFI_BUFFER_TOO_SMALL.
EFI_STATUS read_byte_variable(const CHAR16 *name, const EFI_GUID *vendor, UINT32 *attributes,
                              UINT8 *value) {
  UINTN size = 1;
  return system_table->RuntimeServices->GetVariable(name, vendor, attributes, &size, value);
}

}  // namespace

SecureBootState get_secure_boot_state() {
  // Preset to "on", so that a variable that reads without data leaves
  // Secure Boot in force.
  UINT8 secure_boot = 1;
  EFI_STATUS status = read_byte_variable(u"SecureBoot", &EFI_GLOBAL_VARIABLE, nullptr, &secure_boot);
  if (status == EFI_NOT_FOUND) {
    return SECURE_BOOT_DISABLED;
  }
  if (status != EFI_SUCCESS) {
    log_print(LOG_ERROR "ERROR: Could not determine UEFI Secure Boot status.\n");
    return SECURE_BOOT_UNKNOWN;
  }

  // An unreadable SetupMode counts as user mode.
  UINT8 setup_mode = 0;
  read_byte_variable(u"SetupMode", &EFI_GLOBAL_VARIABLE, nullptr, &setup_mode);
  if (secure_boot == 0 || setup_mode == 1) {
    return SECURE_BOOT_DISABLED;
  }

  // Shim switches its validation off with a volatile MokSBStateRT of 1; a
  // non-volatile one could have been planted before the boot.
  UINT8 shim_validation_off = 0;
  UINT32 attributes = 0;
  status = read_byte_variable(u"MokSBStateRT", &MOK_VENDOR_GUID, &attributes, &shim_validation_off);
  if (status == EFI_SUCCESS && (attributes & EFI_VARIABLE_NON_VOLATILE) == 0 &&
      shim_validation_off == 1) {
    return SECURE_BOOT_DISABLED;
  }
  log_print(LOG_INFO "UEFI Secure Boot is enabled.\n");
  return SECURE_BOOT_ENABLED;
}
