#include "uefi/properties_tables.h"

#include "uefi/config_tables.h"
#include "uefi/efi/properties_tables.h"
#include "uefi/option_state.h"
#include "uefi/runtime_map.h"

void apply_firmware_properties_tables() {
  const auto *properties =
      static_cast<const EFI_PROPERTIES_TABLE *>(find_config_table(EFI_PROPERTIES_TABLE_GUID));
  flat_runtime_mapping =
      properties && (properties->MemoryProtectionAttribute &
                     EFI_PROPERTIES_RUNTIME_MEMORY_PROTECTION_NON_EXECUTABLE_PE_DATA);

  const auto *runtime_properties =
      static_cast<const EFI_RT_PROPERTIES_TABLE *>(find_config_table(EFI_RT_PROPERTIES_TABLE_GUID));
  const UINT32 supported =
      runtime_properties ? runtime_properties->RuntimeServicesSupported : EFI_RT_SUPPORTED_ALL;
  if (!(supported & EFI_RT_SUPPORTED_SET_VIRTUAL_ADDRESS_MAP)) flag_novamap = true;
}
