// PCI bus-master shutdown over a set of PCI functions.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/efi_double/firmware_fixture.h"
#include "tests/efi_double/handle_database_double.h"
#include "tests/efi_double/pci_io_double.h"
#include "uefi/features/pci_bus_master.h"

namespace {

using efi_double::FirmwareTest;
using efi_double::PciIoDouble;

// The upper byte is the base class and the lower the subclass. VGA and OTHER_DISPLAY share base
// class 3, so the two together show that the subclass is looked at as well.
constexpr UINT16 VGA = 0x0300;
constexpr UINT16 OTHER_DISPLAY = 0x0380;
constexpr UINT16 BRIDGE = 0x0604;
constexpr UINT16 NETWORK = 0x0200;
// Bus Master Enable, bit 2 of the PCI command register.
constexpr UINT16 MASTER = 0x0004;

class PciBusMasterTest : public FirmwareTest {
 protected:
  // Ties the handle, by which disconnects are recorded, to the double that records the register
  // writes. The double belongs to functions_.
  struct Function {
    EFI_HANDLE handle;
    PciIoDouble *pci;
  };

  Function function(UINTN bus, UINT16 class_code, UINT16 command) {
    // Each double has its own heap block, so the pointers in earlier Function values survive the
    // growth of the vector.
    functions_.push_back(std::make_unique<PciIoDouble>(firmware, bus, class_code, command));
    EFI_HANDLE handle = handles.new_handle();
    handles.install(handle, EFI_PCI_IO_PROTOCOL_GUID, functions_.back()->protocol());
    return {handle, functions_.back().get()};
  }

  // Counts only a call with neither driver nor child named, which is the form of
  // DisconnectController that detaches all drivers from the controller.
  bool disconnected(EFI_HANDLE handle) const {
    for (const auto &d : handles.disconnects())
      if (d.controller == handle && !d.driver && !d.child) return true;
    return false;
  }

  efi_double::HandleDatabaseDouble handles{firmware};
  std::vector<std::unique_ptr<PciIoDouble>> functions_;
};

// Two separate rules meet here. Disconnecting depends on the bus number and on not being VGA;
// clearing the bus-master bit depends on being a bridge. So the bridge on bus 0 is written but not
// disconnected, and the network function on bus 2 is disconnected but not written.
TEST_F(PciBusMasterTest, DisconnectsOffBusZeroExceptVgaAndStopsEveryBridge) {
  Function root_bridge = function(0, BRIDGE, 0x0147);
  Function root_device = function(0, NETWORK, 0x0006);
  Function vga = function(1, VGA, 0x0007);
  Function display = function(1, OTHER_DISPLAY, 0x0007);
  Function nic = function(2, NETWORK, 0x0006);
  // 0x0003 has bit 2 clear already, so this bridge needs no write, though it is still
  // disconnected.
  Function idle_bridge = function(1, BRIDGE, 0x0003);
  Function deep_bridge = function(3, BRIDGE, 0xffff);

  disable_pci_bus_mastering();

  EXPECT_FALSE(disconnected(root_bridge.handle));
  EXPECT_FALSE(disconnected(root_device.handle));
  EXPECT_FALSE(disconnected(vga.handle));
  EXPECT_TRUE(disconnected(display.handle));
  EXPECT_TRUE(disconnected(nic.handle));
  EXPECT_TRUE(disconnected(idle_bridge.handle));
  EXPECT_TRUE(disconnected(deep_bridge.handle));
  EXPECT_EQ(handles.disconnects().size(), 4u);

  // Only bridges with Bus Master Enable set are written, bit 2 alone cleared.
  EXPECT_EQ(root_bridge.pci->command(), 0x0143);
  EXPECT_EQ(deep_bridge.pci->command(), 0xfffb);
  EXPECT_TRUE(idle_bridge.pci->writes().empty());
  EXPECT_TRUE(nic.pci->writes().empty());
  EXPECT_TRUE(root_device.pci->writes().empty());
  // A function that is not a bridge keeps its bit even though its drivers were detached.
  EXPECT_EQ(nic.pci->command() & MASTER, MASTER);
  EXPECT_EQ(firmware.pool.live_count(), 0u);
  EXPECT_EQ(firmware.console.utf8(), "");
}

TEST_F(PciBusMasterTest, AFailedWriteIsReportedAndTheOtherBridgesStillStop) {
  Function first = function(0, BRIDGE, MASTER);
  Function second = function(1, BRIDGE, MASTER);
  // The message must appear once and the loop go on: the second bridge still falls from 0x0004 to
  // 0.
  first.pci->write_plan.fail_call(0, EFI_DEVICE_ERROR);
  disable_pci_bus_mastering();
  EXPECT_EQ(firmware.console.utf8(), "EFI stub: ERROR: Failed to disable PCI busmastering\r\n");
  EXPECT_EQ(second.pci->command(), 0);
}

// Without the failures, the two functions on bus 1 would be disconnected and both bridges written,
// so each empty list below shows that a failed test led to a skip.
TEST_F(PciBusMasterTest, FunctionsThatFailATestAreSkippedSilently) {
  Function unlocated = function(1, NETWORK, MASTER);
  unlocated.pci->location_plan.fail_call(0, EFI_DEVICE_ERROR);
  Function unreadable = function(1, BRIDGE, MASTER);
  unreadable.pci->read_plan.fail_from(0, EFI_DEVICE_ERROR);
  Function command_unreadable = function(0, BRIDGE, MASTER);
  // The first read works and the second fails. Without the command value there is nothing to clear
  // bit 2 in, and a blind write would destroy the other bits.
  command_unreadable.pci->read_plan.fail_call(1, EFI_DEVICE_ERROR);
  disable_pci_bus_mastering();
  EXPECT_TRUE(handles.disconnects().empty());
  EXPECT_TRUE(unreadable.pci->writes().empty());
  EXPECT_TRUE(command_unreadable.pci->writes().empty());
  EXPECT_EQ(firmware.console.utf8(), "");
}

TEST_F(PciBusMasterTest, NoPciHandlesChangeNothing) {
  disable_pci_bus_mastering();
  // With no handles to fetch, the size query ends the run before any buffer is asked for.
  EXPECT_TRUE(firmware.pool.requests().empty());
  EXPECT_EQ(firmware.console.utf8(), "");
}

TEST_F(PciBusMasterTest, LocateAndAllocationFailuresAreReported) {
  Function bridge = function(0, BRIDGE, MASTER);
  handles.locate_handle_plan.fail_call(0, EFI_DEVICE_ERROR);
  disable_pci_bus_mastering();
  EXPECT_EQ(firmware.console.utf8(), "EFI stub: ERROR: Failed to locate PCI I/O handles'\r\n");
  // The size query failed, so no buffer size was known and none was requested.
  EXPECT_TRUE(firmware.pool.requests().empty());

  firmware.console.clear();
  firmware.pool.allocate_plan.fail_call(0, EFI_OUT_OF_RESOURCES);
  disable_pci_bus_mastering();
  EXPECT_EQ(firmware.console.utf8(),
            "EFI stub: ERROR: Failed to allocate memory for 'pci_handle'\r\n");

  // Console text adds up over the runs, so it is cleared before each exact comparison.
  firmware.console.clear();
  // LocateHandle calls are counted over all three runs: 0 failed in the first, 1 was the second
  // run's size query, 2 is this run's size query and 3 its fetch, made while the buffer is held.
  handles.locate_handle_plan.fail_call(3, EFI_BUFFER_TOO_SMALL);  // this run's second
  disable_pci_bus_mastering();
  EXPECT_EQ(firmware.console.utf8(), "EFI stub: ERROR: Failed to locate PCI I/O handles'\r\n");
  EXPECT_EQ(firmware.pool.live_count(), 0u);
  // None of the three failed runs got as far as writing to the bridge.
  EXPECT_EQ(bridge.pci->command(), MASTER);
}

}  // namespace
