// The PCI bus-master shutdown end to end: a PCIe topology of root ports
// with devices behind them, one of them behind a further PCIe-to-PCI
// bridge. With "efi=disable_early_pci_dma" every bridge's Bus Master
// Enable is clear when the kernel starts, read by the test kernel through
// the configuration space of the tree's ECAM host bridge; with the option
// turned the other way the firmware's settings stay.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/uefi_devices_boot/devices_boot_fixtures.h"

namespace {

constexpr uint32_t BUS_MASTER = 0x0004;
// bus << 8 | device << 3 | function of the virtio RNG behind the first port.
constexpr uint32_t RNG_FUNCTION = 0x0100;

const std::vector<std::string> TOPOLOGY = {
    "-device", "pcie-root-port,id=port1,chassis=1,slot=1",
    "-device", "virtio-rng-pci,bus=port1",
    "-device", "pcie-root-port,id=port2,chassis=2,slot=2",
    "-device", "virtio-scsi-pci,bus=port2",
    "-device", "pcie-root-port,id=port3,chassis=3,slot=3",
    "-device", "pcie-pci-bridge,id=bridge,bus=port3",
    "-device", "virtio-balloon-pci,bus=bridge,addr=1"};
constexpr size_t BRIDGES = 4;  // three root ports and the PCIe-to-PCI bridge

struct Functions {
  std::vector<uint32_t> bridges, others;  // bus/device/function << 16 | command each
};

Functions functions_after_boot(const std::string &option) {
  QemuRun run = boot_under_qemu(firmware_boot("efi=" + option, TOPOLOGY));
  EXPECT_TRUE(run.reported()) << run.describe();
  if (!run.reported()) return {};
  EXPECT_EQ(run.serial.find("ERROR"), std::string::npos) << run.serial;
  EXPECT_TRUE(run.report->has("pci_bridges")) << run.report->line;
  if (!run.report->has("pci_bridges")) return {};
  return {run.report->numbers("pci_bridges"), run.report->numbers("pci_functions")};
}

uint32_t command_of(const std::vector<uint32_t> &functions, uint32_t location) {
  for (uint32_t entry : functions)
    if (entry >> 16 == location) return entry & 0xffff;
  ADD_FAILURE() << "no function at " << std::hex << location;
  return 0;
}

TEST(PciBusMasterBoot, EveryBridgeStopsMasteringOnlyWhenAsked) {
  const Functions kept = functions_after_boot("no_disable_early_pci_dma");
  const Functions stopped = functions_after_boot("disable_early_pci_dma");
  ASSERT_EQ(kept.bridges.size(), BRIDGES);
  ASSERT_EQ(stopped.bridges.size(), BRIDGES);

  // The firmware let the bridges above its running drivers master the bus,
  // so there is something to stop.
  EXPECT_EQ(command_of(kept.bridges, 0x0008) & BUS_MASTER, BUS_MASTER);
  for (size_t i = 0; i < BRIDGES; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(stopped.bridges[i] >> 16, kept.bridges[i] >> 16);
    EXPECT_EQ(stopped.bridges[i] & BUS_MASTER, 0u);
    // Only Bus Master Enable is taken away.
    EXPECT_EQ(stopped.bridges[i] & 0xffff & ~BUS_MASTER, kept.bridges[i] & 0xffff & ~BUS_MASTER);
  }

  // The RNG's driver masters the bus; disconnected, it gives that up.
  EXPECT_EQ(command_of(kept.others, RNG_FUNCTION) & BUS_MASTER, BUS_MASTER);
  EXPECT_EQ(command_of(stopped.others, RNG_FUNCTION) & BUS_MASTER, 0u);
}

}  // namespace
