// The handle database of the double: handles with the protocol interfaces
// installed on them, and the boot services that search it (HandleProtocol,
// LocateHandle, LocateProtocol, LocateDevicePath) or act on a handle
// (DisconnectController). Handles are searched in the order they were made.
#pragma once

#include <memory>
#include <vector>

#include "tests/efi_double/failure_plan.h"
#include "uefi/efi/boot_services.h"

namespace efi_double {

class Firmware;

class HandleDatabaseDouble {
 public:
  struct Disconnect {
    EFI_HANDLE controller;
    EFI_HANDLE driver;
    EFI_HANDLE child;
  };

  explicit HandleDatabaseDouble(Firmware &firmware);
  ~HandleDatabaseDouble();
  HandleDatabaseDouble(const HandleDatabaseDouble &) = delete;
  HandleDatabaseDouble &operator=(const HandleDatabaseDouble &) = delete;

  EFI_HANDLE new_handle();
  void install(EFI_HANDLE handle, const EFI_GUID &guid, VOID *interface);
  // Gives the handle a device path (its nodes without the end node), which
  // LocateDevicePath matches node by node against the path it is given.
  void set_device_path(EFI_HANDLE handle, const std::vector<UINT8> &nodes);

  const std::vector<Disconnect> &disconnects() const { return disconnects_; }

  FailurePlan handle_protocol_plan;
  FailurePlan locate_handle_plan;
  FailurePlan locate_protocol_plan;
  FailurePlan locate_device_path_plan;

 private:
  struct Protocol {
    EFI_GUID guid;
    VOID *interface;
  };
  struct Handle {
    std::unique_ptr<char> identity;
    std::vector<Protocol> protocols;
    std::vector<UINT8> device_path;
    bool has_device_path = false;
  };

  Handle *find(EFI_HANDLE handle);
  static EFI_STATUS EFIAPI handle_protocol(EFI_HANDLE handle, const EFI_GUID *protocol,
                                           VOID **interface);
  static EFI_STATUS EFIAPI locate_handle(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID *protocol,
                                         VOID *key, UINTN *size, EFI_HANDLE *buffer);
  static EFI_STATUS EFIAPI locate_protocol(const EFI_GUID *protocol, VOID *registration,
                                           VOID **interface);
  static EFI_STATUS EFIAPI locate_device_path(const EFI_GUID *protocol,
                                              EFI_DEVICE_PATH_PROTOCOL **path,
                                              EFI_HANDLE *device);
  static EFI_STATUS EFIAPI disconnect_controller(EFI_HANDLE controller, EFI_HANDLE driver,
                                                 EFI_HANDLE child);

  Firmware &firmware_;
  std::vector<Handle> handles_;
  std::vector<Disconnect> disconnects_;
  static HandleDatabaseDouble *active_;
};

// The bytes of a device path up to (not including) its end node.
std::vector<UINT8> device_path_nodes(const EFI_DEVICE_PATH_PROTOCOL *path);

}  // namespace efi_double
