#include "tests/efi_double/handle_database_double.h"

#include <string.h>

#include "tests/efi_double/firmware.h"
#include "uefi/efi/device_path.h"

namespace efi_double {

HandleDatabaseDouble *HandleDatabaseDouble::active_ = nullptr;

namespace {

UINT16 node_length(const UINT8 *node) { return static_cast<UINT16>(node[2] | node[3] << 8); }

}  // namespace

std::vector<UINT8> device_path_nodes(const EFI_DEVICE_PATH_PROTOCOL *path) {
  const UINT8 *node = reinterpret_cast<const UINT8 *>(path);
  std::vector<UINT8> bytes;
  while (node[0] != END_DEVICE_PATH_TYPE && node_length(node) >= 4) {
    bytes.insert(bytes.end(), node, node + node_length(node));
    node += node_length(node);
  }
  return bytes;
}

HandleDatabaseDouble::HandleDatabaseDouble(Firmware &firmware) : firmware_(firmware) {
  active_ = this;
  firmware.boot_services.HandleProtocol = handle_protocol;
  firmware.boot_services.LocateHandle = locate_handle;
  firmware.boot_services.LocateProtocol = locate_protocol;
  firmware.boot_services.LocateDevicePath = locate_device_path;
  firmware.boot_services.DisconnectController = disconnect_controller;
}

HandleDatabaseDouble::~HandleDatabaseDouble() { active_ = nullptr; }

EFI_HANDLE HandleDatabaseDouble::new_handle() {
  handles_.push_back(Handle{std::unique_ptr<char>(new char), {}, {}, false});
  return handles_.back().identity.get();
}

HandleDatabaseDouble::Handle *HandleDatabaseDouble::find(EFI_HANDLE handle) {
  for (Handle &entry : handles_)
    if (entry.identity.get() == handle) return &entry;
  return nullptr;
}

void HandleDatabaseDouble::install(EFI_HANDLE handle, const EFI_GUID &guid, VOID *interface) {
  Handle *entry = find(handle);
  if (!entry) {
    firmware_.report("install on a handle the double never made");
    return;
  }
  entry->protocols.push_back({guid, interface});
}

void HandleDatabaseDouble::set_device_path(EFI_HANDLE handle, const std::vector<UINT8> &nodes) {
  Handle *entry = find(handle);
  if (!entry) {
    firmware_.report("device path on a handle the double never made");
    return;
  }
  entry->device_path = nodes;
  entry->has_device_path = true;
}

EFI_STATUS EFIAPI HandleDatabaseDouble::handle_protocol(EFI_HANDLE handle,
                                                        const EFI_GUID *protocol,
                                                        VOID **interface) {
  HandleDatabaseDouble &self = *active_;
  EFI_STATUS failure = self.handle_protocol_plan.next();
  if (failure != EFI_SUCCESS) return failure;
  Handle *entry = self.find(handle);
  if (!entry || !protocol || !interface) {
    self.firmware_.report("HandleProtocol: unknown handle or NULL argument");
    return EFI_INVALID_PARAMETER;
  }
  for (const Protocol &p : entry->protocols) {
    if (same_guid(p.guid, *protocol)) {
      *interface = p.interface;
      return EFI_SUCCESS;
    }
  }
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI HandleDatabaseDouble::locate_handle(EFI_LOCATE_SEARCH_TYPE type,
                                                      const EFI_GUID *protocol, VOID *key,
                                                      UINTN *size, EFI_HANDLE *buffer) {
  HandleDatabaseDouble &self = *active_;
  EFI_STATUS failure = self.locate_handle_plan.next();
  if (failure != EFI_SUCCESS) return failure;
  if (!size || (type == ByProtocol && !protocol) || type == ByRegisterNotify || key) {
    self.firmware_.report("LocateHandle: unsupported search or NULL argument");
    return EFI_INVALID_PARAMETER;
  }
  std::vector<EFI_HANDLE> found;
  for (const Handle &entry : self.handles_) {
    bool match = type == AllHandles;
    for (const Protocol &p : entry.protocols) match = match || same_guid(p.guid, *protocol);
    if (match) found.push_back(entry.identity.get());
  }
  if (found.empty()) return EFI_NOT_FOUND;
  UINTN needed = found.size() * sizeof(EFI_HANDLE);
  if (*size < needed) {
    *size = needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  if (!buffer) {
    self.firmware_.report("LocateHandle: NULL buffer");
    return EFI_INVALID_PARAMETER;
  }
  memcpy(buffer, found.data(), needed);
  *size = needed;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI HandleDatabaseDouble::locate_protocol(const EFI_GUID *protocol,
                                                        VOID *registration, VOID **interface) {
  HandleDatabaseDouble &self = *active_;
  EFI_STATUS failure = self.locate_protocol_plan.next();
  if (failure != EFI_SUCCESS) return failure;
  if (!protocol || !interface || registration) {
    self.firmware_.report("LocateProtocol: NULL argument or a registration");
    return EFI_INVALID_PARAMETER;
  }
  for (const Handle &entry : self.handles_) {
    for (const Protocol &p : entry.protocols) {
      if (same_guid(p.guid, *protocol)) {
        *interface = p.interface;
        return EFI_SUCCESS;
      }
    }
  }
  *interface = nullptr;
  return EFI_NOT_FOUND;
}

// The handle with the protocol whose device path is the longest prefix, by
// whole nodes, of the path given; the path pointer moves behind that prefix.
EFI_STATUS EFIAPI HandleDatabaseDouble::locate_device_path(const EFI_GUID *protocol,
                                                           EFI_DEVICE_PATH_PROTOCOL **path,
                                                           EFI_HANDLE *device) {
  HandleDatabaseDouble &self = *active_;
  EFI_STATUS failure = self.locate_device_path_plan.next();
  if (failure != EFI_SUCCESS) return failure;
  if (!protocol || !path || !*path || !device) {
    self.firmware_.report("LocateDevicePath: NULL argument");
    return EFI_INVALID_PARAMETER;
  }
  std::vector<UINT8> wanted = device_path_nodes(*path);
  const Handle *best = nullptr;
  for (const Handle &entry : self.handles_) {
    bool has_protocol = false;
    for (const Protocol &p : entry.protocols) has_protocol = has_protocol || same_guid(p.guid, *protocol);
    if (!has_protocol || !entry.has_device_path || entry.device_path.size() > wanted.size() ||
        memcmp(entry.device_path.data(), wanted.data(), entry.device_path.size()) != 0)
      continue;
    if (!best || entry.device_path.size() > best->device_path.size()) best = &entry;
  }
  if (!best) return EFI_NOT_FOUND;
  *device = best->identity.get();
  *path = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(reinterpret_cast<UINT8 *>(*path) +
                                                       best->device_path.size());
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI HandleDatabaseDouble::disconnect_controller(EFI_HANDLE controller,
                                                              EFI_HANDLE driver,
                                                              EFI_HANDLE child) {
  HandleDatabaseDouble &self = *active_;
  if (!self.find(controller)) {
    self.firmware_.report("DisconnectController: unknown handle");
    return EFI_INVALID_PARAMETER;
  }
  self.disconnects_.push_back({controller, driver, child});
  return EFI_SUCCESS;
}

}  // namespace efi_double
