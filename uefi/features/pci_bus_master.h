// Stops PCI bus-master DMA before the exit from boot services: drivers are
// disconnected from the functions off bus 0 (VGA controllers excepted) and
// Bus Master Enable is cleared in every PCI-to-PCI bridge.
#pragma once

void disable_pci_bus_mastering();
