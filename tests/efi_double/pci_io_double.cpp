/*
 * Answers PCI configuration reads, writes and location queries from a small register map, and
 * records what the code under test tried to write. Each static entry point receives just the
 * protocol pointer and finds its object through it. Reads and writes pass a shared access check
 * before they ask their failure plan, so a malformed call is reported and does not advance the
 * plan. The map changes only once a write has passed both.
 */
#include "tests/efi_double/pci_io_double.h"

#include <string.h>

#include "tests/efi_double/firmware.h"

namespace efi_double {

// The two registers entered here are the whole set that check_access accepts, because no later
// code adds a key.
PciIoDouble::PciIoDouble(Firmware &firmware, UINTN bus, UINT16 class_code, UINT16 command)
    : firmware_(firmware), bus_(bus), shape_() {
  registers_[0x04] = command;
  registers_[0x0a] = class_code;
  shape_.protocol.Pci.Read = read;
  shape_.protocol.Pci.Write = write;
  shape_.protocol.GetLocation = get_location;
  shape_.self = this;
}

// The cast holds because protocol is the first member of Shape, so both have the same address.
PciIoDouble &PciIoDouble::of(EFI_PCI_IO_PROTOCOL *protocol) {
  return *reinterpret_cast<Shape *>(protocol)->self;
}

bool PciIoDouble::check_access(EFI_PCI_IO_PROTOCOL_WIDTH width, UINT32 offset, UINTN count,
                               VOID *buffer) {
  // Looking the offset up here also keeps the operator[] in read and write from inserting a new
  // register.
  if (width != EfiPciIoWidthUint16 || count != 1 || !buffer || !registers_.count(offset)) {
    firmware_.report("Pci access other than one 16-bit unit of the command or class register");
    return false;
  }
  return true;
}

EFI_STATUS EFIAPI PciIoDouble::read(EFI_PCI_IO_PROTOCOL *protocol,
                                    EFI_PCI_IO_PROTOCOL_WIDTH width, UINT32 offset, UINTN count,
                                    VOID *buffer) {
  PciIoDouble &self = of(protocol);
  if (!self.check_access(width, offset, count, buffer)) return EFI_INVALID_PARAMETER;
  EFI_STATUS failure = self.read_plan.next();
  if (failure != EFI_SUCCESS) return failure;
  memcpy(buffer, &self.registers_[offset], sizeof(UINT16));
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI PciIoDouble::write(EFI_PCI_IO_PROTOCOL *protocol,
                                     EFI_PCI_IO_PROTOCOL_WIDTH width, UINT32 offset, UINTN count,
                                     VOID *buffer) {
  PciIoDouble &self = of(protocol);
  if (!self.check_access(width, offset, count, buffer)) return EFI_INVALID_PARAMETER;
  UINT16 value;
  memcpy(&value, buffer, sizeof(value));
  // Recorded before the plan is asked: a write that is made to fail still shows in writes(), while
  // command() keeps the old value.
  self.writes_.push_back({offset, value});
  EFI_STATUS failure = self.write_plan.next();
  if (failure != EFI_SUCCESS) return failure;
  self.registers_[offset] = value;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI PciIoDouble::get_location(EFI_PCI_IO_PROTOCOL *protocol, UINTN *segment,
                                            UINTN *bus, UINTN *device, UINTN *function) {
  PciIoDouble &self = of(protocol);
  // Unlike read and write, this asks the plan before it checks the arguments, so a planned failure
  // hides a NULL argument.
  EFI_STATUS failure = self.location_plan.next();
  if (failure != EFI_SUCCESS) return failure;
  if (!segment || !bus || !device || !function) {
    self.firmware_.report("GetLocation: NULL argument");
    return EFI_INVALID_PARAMETER;
  }
  *segment = 0;
  *bus = self.bus_;
  *device = 0;
  *function = 0;
  return EFI_SUCCESS;
}

}  // namespace efi_double
