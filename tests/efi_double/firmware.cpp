#include "tests/efi_double/firmware.h"

namespace efi_double {

namespace {

EFI_TABLE_HEADER header(UINT64 signature, UINT32 size) {
  EFI_TABLE_HEADER h;
  h.Signature = signature;
  h.Revision = (2u << 16) | 100u;  // 2.100
  h.HeaderSize = size;
  h.CRC32 = 0;
  h.Reserved = 0;
  return h;
}

}  // namespace

// The service tables are cleared before the groups, constructed in member
// order after them, put their functions in.
Firmware::Firmware()
    : table(),
      boot_services(),
      runtime_services(),
      console(*this),
      pool(*this),
      pages(*this),
      memory_map(*this),
      config_tables(*this) {
  table.Hdr = header(EFI_SYSTEM_TABLE_SIGNATURE, sizeof(table));
  table.BootServices = &boot_services;
  table.RuntimeServices = &runtime_services;
  boot_services.Hdr = header(EFI_BOOT_SERVICES_SIGNATURE, sizeof(boot_services));
  runtime_services.Hdr = header(EFI_RUNTIME_SERVICES_SIGNATURE, sizeof(runtime_services));
}

Firmware::~Firmware() = default;

}  // namespace efi_double
