// One PCI function of the double: its location and 16-bit configuration
// registers behind the PCI I/O protocol's Pci.Read and Pci.Write.
#pragma once

#include <map>
#include <vector>

#include "tests/efi_double/failure_plan.h"
#include "uefi/efi/pci_io.h"

namespace efi_double {

class Firmware;

// Callers hold a pointer into shape_, and shape_.self points back at this object, so the object
// must stay at one address for as long as the protocol is in use. Copying is deleted for that
// reason: a copied self would still lead to the source object.
class PciIoDouble {
 public:
  // One write that passed the access check, whether or not the plan then made it fail.
  struct Write {
    UINT32 offset;
    UINT16 value;
  };

  PciIoDouble(Firmware &firmware, UINTN bus, UINT16 class_code, UINT16 command);
  PciIoDouble(const PciIoDouble &) = delete;
  PciIoDouble &operator=(const PciIoDouble &) = delete;

  EFI_PCI_IO_PROTOCOL *protocol() { return &shape_.protocol; }
  // at() cannot throw here, since the constructor enters offset 0x04 and nothing erases it.
  UINT16 command() const { return registers_.at(0x04); }
  const std::vector<Write> &writes() const { return writes_; }

  FailurePlan location_plan;
  FailurePlan read_plan;
  FailurePlan write_plan;

 private:
  // protocol must stay the first member: of() casts its address back to a Shape.
  struct Shape {
    EFI_PCI_IO_PROTOCOL protocol;
    PciIoDouble *self;
  };

  static PciIoDouble &of(EFI_PCI_IO_PROTOCOL *protocol);
  bool check_access(EFI_PCI_IO_PROTOCOL_WIDTH width, UINT32 offset, UINTN count, VOID *buffer);
  static EFI_STATUS EFIAPI read(EFI_PCI_IO_PROTOCOL *protocol, EFI_PCI_IO_PROTOCOL_WIDTH width,
                                UINT32 offset, UINTN count, VOID *buffer);
  static EFI_STATUS EFIAPI write(EFI_PCI_IO_PROTOCOL *protocol, EFI_PCI_IO_PROTOCOL_WIDTH width,
                                 UINT32 offset, UINTN count, VOID *buffer);
  static EFI_STATUS EFIAPI get_location(EFI_PCI_IO_PROTOCOL *protocol, UINTN *segment,
                                        UINTN *bus, UINTN *device, UINTN *function);

  Firmware &firmware_;
  UINTN bus_;
  std::map<UINT32, UINT16> registers_;
  std::vector<Write> writes_;
  Shape shape_;
};

}  // namespace efi_double
