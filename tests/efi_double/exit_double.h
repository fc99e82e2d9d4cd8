// ExitBootServices and SetVirtualAddressMap of the double. ExitBootServices
// succeeds only with the map key of the memory map as it is now; from then
// on the test can ask whether any service of the core groups (pool, pages,
// memory map, configuration table, console) was used again.
// SetVirtualAddressMap keeps a copy of the map it was handed.
#pragma once

#include <string>
#include <vector>

#include "tests/efi_double/failure_plan.h"
#include "uefi/efi/boot_services.h"
#include "uefi/efi/runtime_services.h"

namespace efi_double {

class Firmware;

class ExitDouble {
 public:
  struct Exit {
    EFI_HANDLE image;
    UINTN map_key;
  };
  struct VirtualMap {
    UINTN map_size;
    UINTN descriptor_size;
    UINT32 descriptor_version;
    std::vector<UINT8> descriptors;  // map_size bytes as handed over
  };

  explicit ExitDouble(Firmware &firmware);
  ~ExitDouble();
  ExitDouble(const ExitDouble &) = delete;
  ExitDouble &operator=(const ExitDouble &) = delete;

  bool exited() const { return exited_; }
  // What the core groups did after the successful exit, empty when nothing.
  std::string used_after_exit() const;
  const std::vector<Exit> &exits() const { return exits_; }
  const std::vector<VirtualMap> &virtual_maps() const { return virtual_maps_; }

  // ExitBootServices calls that answer another status (EFI_INVALID_PARAMETER
  // for a key the firmware calls stale) without leaving boot services.
  FailurePlan exit_plan;
  FailurePlan virtual_map_plan;

 private:
  static EFI_STATUS EFIAPI exit_boot_services(EFI_HANDLE image, UINTN map_key);
  static EFI_STATUS EFIAPI set_virtual_address_map(UINTN map_size, UINTN descriptor_size,
                                                   UINT32 descriptor_version,
                                                   EFI_MEMORY_DESCRIPTOR *virtual_map);

  struct Activity {
    size_t pool_requests, pool_frees, page_requests, page_frees, map_reads, installs, pieces;
  };
  Activity activity() const;

  Firmware &firmware_;
  bool exited_ = false;
  Activity at_exit_{};
  std::vector<Exit> exits_;
  std::vector<VirtualMap> virtual_maps_;
  static ExitDouble *active_;
};

}  // namespace efi_double
