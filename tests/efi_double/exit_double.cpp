/*
 * Serves ExitBootServices and SetVirtualAddressMap and finds out which services were used after
 * the exit. A successful exit stores the call counts of the other groups in at_exit_;
 * used_after_exit() counts again and names the differences. Both services find their object
 * through the static active_, and the counts are read through the Firmware, whose groups must
 * therefore still exist.
 */
#include "tests/efi_double/exit_double.h"

#include "tests/efi_double/firmware.h"

namespace efi_double {

ExitDouble *ExitDouble::active_ = nullptr;

ExitDouble::ExitDouble(Firmware &firmware) : firmware_(firmware) {
  active_ = this;
  firmware.boot_services.ExitBootServices = exit_boot_services;
  firmware.runtime_services.SetVirtualAddressMap = set_virtual_address_map;
}

ExitDouble::~ExitDouble() { active_ = nullptr; }

EFI_STATUS EFIAPI ExitDouble::exit_boot_services(EFI_HANDLE image, UINTN map_key) {
  ExitDouble &self = *active_;
  // Only reported: the call then proceeds, and a second success would replace the snapshot.
  if (self.exited_) self.firmware_.report("ExitBootServices after boot services were left");
  self.exits_.push_back({image, map_key});
  EFI_STATUS failure = self.exit_plan.next();
  if (failure != EFI_SUCCESS) return failure;
  // The key is compared with the one valid at this moment. A refused caller stays in boot services
  // and can read the map again and retry.
  if (map_key != self.firmware_.memory_map.map_key) return EFI_INVALID_PARAMETER;
  self.exited_ = true;
  // Taken at the moment of success, so that everything done before, failed attempts included,
  // belongs to the baseline.
  self.at_exit_ = self.activity();
  return EFI_SUCCESS;
}

ExitDouble::Activity ExitDouble::activity() const {
  // Filled by position, so the order must match the fields of Activity.
  return {firmware_.pool.requests().size(),       firmware_.pool.free_calls(),
          firmware_.pages.requests().size(),      firmware_.pages.frees().size(),
          firmware_.memory_map.calls().size(),    firmware_.config_tables.installs().size(),
          firmware_.console.pieces().size()};
}

// Each name has a leading space and appears once however many calls there were: 3 FreePool calls
// at the exit and 5 now give " FreePool". Before a successful exit the result is empty as well.
std::string ExitDouble::used_after_exit() const {
  if (!exited_) return "";
  const Activity now = activity();
  std::string used;
  if (now.pool_requests != at_exit_.pool_requests) used += " AllocatePool";
  if (now.pool_frees != at_exit_.pool_frees) used += " FreePool";
  if (now.page_requests != at_exit_.page_requests) used += " AllocatePages";
  if (now.page_frees != at_exit_.page_frees) used += " FreePages";
  if (now.map_reads != at_exit_.map_reads) used += " GetMemoryMap";
  if (now.installs != at_exit_.installs) used += " InstallConfigurationTable";
  if (now.pieces != at_exit_.pieces) used += " OutputString";
  return used;
}

EFI_STATUS EFIAPI ExitDouble::set_virtual_address_map(UINTN map_size, UINTN descriptor_size,
                                                      UINT32 descriptor_version,
                                                      EFI_MEMORY_DESCRIPTOR *virtual_map) {
  ExitDouble &self = *active_;
  if (!self.exited_) self.firmware_.report("SetVirtualAddressMap before ExitBootServices");
  if (!self.virtual_maps_.empty()) self.firmware_.report("SetVirtualAddressMap called twice");
  // Copied as raw bytes, because descriptor_size, the step between descriptors, may be larger than
  // the struct.
  const UINT8 *bytes = reinterpret_cast<const UINT8 *>(virtual_map);
  self.virtual_maps_.push_back({map_size, descriptor_size, descriptor_version,
                                std::vector<UINT8>(bytes, bytes + map_size)});
  // Asked after the map is stored, so a call made to fail is kept too, and a retry is reported as
  // a second call.
  return self.virtual_map_plan.next();
}

}  // namespace efi_double
