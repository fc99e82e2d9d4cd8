// PCI bus-master shutdown before the exit from boot services, so that no
// device keeps writing to memory that the kernel is about to reuse.
#include "uefi/features/pci_bus_master.h"

#include "uefi/console/log.h"
#include "uefi/efi/memory.h"
#include "uefi/efi/pci_io.h"
#include "uefi/system_table.h"

namespace {

constexpr UINT32 PCI_COMMAND = 0x04;
constexpr UINT16 PCI_COMMAND_BUS_MASTER = 0x0004;
// Class code word: base class in the high byte, sub-class in the low one.
constexpr UINT32 PCI_CLASS_CODE_WORD = 0x0a;
constexpr UINT16 PCI_CLASS_DISPLAY_VGA = 0x0300;
constexpr UINT16 PCI_CLASS_BRIDGE_PCI = 0x0604;

EFI_PCI_IO_PROTOCOL *pci_io_of(EFI_HANDLE handle) {
  EFI_PCI_IO_PROTOCOL *pci = nullptr;
  if (system_table->BootServices->HandleProtocol(handle, &EFI_PCI_IO_PROTOCOL_GUID,
                                                 reinterpret_cast<VOID **>(&pci)) != EFI_SUCCESS) {
    return nullptr;
  }
  return pci;
}

bool read_config_word(EFI_PCI_IO_PROTOCOL *pci, UINT32 offset, UINT16 *value) {
  return pci->Pci.Read(pci, EfiPciIoWidthUint16, offset, 1, value) == EFI_SUCCESS;
}

// Drivers of the functions behind bridges are disconnected, which stops
// their DMA; bus 0 holds the root complex and VGA keeps the console alive.
void disconnect_drivers(EFI_HANDLE handle) {
  EFI_PCI_IO_PROTOCOL *pci = pci_io_of(handle);
  if (pci == nullptr) {
    return;
  }
  UINTN segment, bus, device, function;
  if (pci->GetLocation(pci, &segment, &bus, &device, &function) != EFI_SUCCESS || bus == 0) {
    return;
  }
  UINT16 class_code;
  if (!read_config_word(pci, PCI_CLASS_CODE_WORD, &class_code) ||
      class_code == PCI_CLASS_DISPLAY_VGA) {
    return;
  }
  system_table->BootServices->DisconnectController(handle, nullptr, nullptr);
}

// A bridge without Bus Master Enable forwards no DMA from behind it.
void stop_bridge_forwarding(EFI_HANDLE handle) {
  EFI_PCI_IO_PROTOCOL *pci = pci_io_of(handle);
  if (pci == nullptr) {
    return;
  }
  UINT16 class_code, command;
  if (!read_config_word(pci, PCI_CLASS_CODE_WORD, &class_code) ||
      class_code != PCI_CLASS_BRIDGE_PCI || !read_config_word(pci, PCI_COMMAND, &command) ||
      (command & PCI_COMMAND_BUS_MASTER) == 0) {
    return;
  }
  command = static_cast<UINT16>(command & ~PCI_COMMAND_BUS_MASTER);
  if (pci->Pci.Write(pci, EfiPciIoWidthUint16, PCI_COMMAND, 1, &command) != EFI_SUCCESS) {
    log_print(LOG_ERROR "ERROR: Failed to disable PCI busmastering\n");
  }
}

}  // namespace

void disable_pci_bus_mastering() {
  EFI_BOOT_SERVICES *boot = system_table->BootServices;
  UINTN size = 0;
  EFI_STATUS status = boot->LocateHandle(ByProtocol, &EFI_PCI_IO_PROTOCOL_GUID, nullptr, &size,
                                         nullptr);
  if (status == EFI_SUCCESS || status == EFI_NOT_FOUND) {
    return;
  }
  if (status != EFI_BUFFER_TOO_SMALL) {
    log_print(LOG_ERROR "ERROR: Failed to locate PCI I/O handles'\n");
    return;
  }
  EFI_HANDLE *handles = nullptr;
  if (boot->AllocatePool(EfiLoaderData, size, reinterpret_cast<VOID **>(&handles)) != EFI_SUCCESS) {
    log_print(LOG_ERROR "ERROR: Failed to allocate memory for 'pci_handle'\n");
    return;
  }
  if (boot->LocateHandle(ByProtocol, &EFI_PCI_IO_PROTOCOL_GUID, nullptr, &size, handles) !=
      EFI_SUCCESS) {
    log_print(LOG_ERROR "ERROR: Failed to locate PCI I/O handles'\n");
    boot->FreePool(handles);
    return;
  }
  const UINTN count = size / sizeof(EFI_HANDLE);
  for (UINTN i = 0; i < count; ++i) {
    disconnect_drivers(handles[i]);
  }
  for (UINTN i = 0; i < count; ++i) {
    stop_bridge_forwarding(handles[i]);
  }
  boot->FreePool(handles);
}
