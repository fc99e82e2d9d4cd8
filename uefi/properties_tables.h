// What the firmware's properties tables decide about the runtime mapping.
#pragma once

// Sets flat_runtime_mapping from the properties table, and sets
// flag_novamap when the runtime-properties table leaves SetVirtualAddressMap
// out (it never clears it).
void apply_firmware_properties_tables();
