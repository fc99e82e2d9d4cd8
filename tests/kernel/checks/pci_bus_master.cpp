// The command registers of the PCI functions, read through the PCIe
// configuration space of the tree's generic ECAM host bridge, for the host
// to see which functions may still master the bus: bridges (class 0x0604)
// and the other functions in two lists of bus/device/function << 16 |
// command. Reported only when the command line names the early PCI DMA
// option (either way round), so that other boots are unchanged.
#include "tests/kernel/checks/kernel_check.h"
#include "tests/kernel/device_tree.h"

namespace {

constexpr uint32_t COMMAND = 0x04, CLASS_WORD = 0x0a, HEADER_TYPE = 0x0e;
constexpr uint16_t CLASS_PCI_BRIDGE = 0x0604;
constexpr uint32_t BUS_SPAN = 1u << 20;  // ECAM: 4 KiB per function, 256 per bus
constexpr unsigned MAX_LISTED = 32;

bool contains(const char *text, const char *part) {
  for (; *text != '\0'; ++text) {
    uint32_t i = 0;
    while (part[i] != '\0' && text[i] == part[i]) ++i;
    if (part[i] == '\0') return true;
  }
  return false;
}

// A value of `cells` 32-bit cells at `bytes`; 0 for more than two.
uint64_t read_cells(const uint8_t *bytes, uint32_t cells) {
  if (cells == 1) return read_be32(bytes);
  if (cells == 2) return read_be64(bytes);
  return 0;
}

uint32_t root_cells(const DeviceTree &tree, const char *name, uint32_t fallback) {
  TreeProperty cells = tree.property("/", name);
  return cells.found() ? static_cast<uint32_t>(cells.number()) : fallback;
}

uint32_t config_word(uint32_t ecam, uint32_t bus, uint32_t device, uint32_t function,
                     uint32_t offset) {
  const uint32_t address = ecam + (bus << 20 | device << 15 | function << 12 | (offset & ~3u));
  const uint32_t word = *reinterpret_cast<const volatile uint32_t *>(address);
  return word >> (8 * (offset & 2)) & 0xffff;
}

struct FunctionList {
  uint32_t entries[MAX_LISTED];
  unsigned count = 0;
  void add(uint32_t entry) {
    if (count < MAX_LISTED) entries[count++] = entry;
  }
};

}  // namespace

void check_pci_bus_master(ReportLine &report, const EntryState &state) {
  const DeviceTree tree(state.r2);
  const char *bootargs = tree.property("/chosen", "bootargs").text();
  if (bootargs == nullptr || !contains(bootargs, "disable_early_pci_dma")) return;
  const uint32_t host = tree.node_by_compatible("pci-host-ecam-generic");
  if (host == DeviceTree::NO_NODE) return;

  const uint32_t address_cells = root_cells(tree, "#address-cells", 2);
  const uint32_t size_cells = root_cells(tree, "#size-cells", 1);
  TreeProperty reg = tree.property(host, "reg");
  if (reg.length < 4 * (address_cells + size_cells)) return;
  const uint64_t base = read_cells(reg.value, address_cells);
  const uint64_t size = read_cells(reg.value + 4 * address_cells, size_cells);
  if (base == 0 || base >> 32 != 0 || size < BUS_SPAN || (base + size) >> 32 != 0) {
    report.add_text("pci", "no_reachable_ecam");
    return;
  }
  const uint32_t ecam = static_cast<uint32_t>(base);
  uint32_t first_bus = 0, last_bus = 0xff;
  TreeProperty range = tree.property(host, "bus-range");
  if (range.length == 8) {
    first_bus = read_be32(range.value);
    last_bus = read_be32(range.value + 4);
  }
  // The window starts at the range's first bus.
  const uint32_t buses = static_cast<uint32_t>(size / BUS_SPAN);
  if (last_bus - first_bus >= buses) last_bus = first_bus + buses - 1;
  report.add_hex("pci_ecam", ecam);

  FunctionList bridges, others;
  for (uint32_t bus = first_bus; bus <= last_bus && bus <= 0xff; ++bus) {
    const uint32_t window = ecam - first_bus * BUS_SPAN;
    for (uint32_t device = 0; device < 32; ++device) {
      for (uint32_t function = 0; function < 8; ++function) {
        if (config_word(window, bus, device, function, 0) == 0xffff) {
          if (function == 0) break;
          continue;
        }
        const uint32_t entry = (bus << 8 | device << 3 | function) << 16 |
                               config_word(window, bus, device, function, COMMAND);
        if (config_word(window, bus, device, function, CLASS_WORD) == CLASS_PCI_BRIDGE)
          bridges.add(entry);
        else
          others.add(entry);
        // Bit 7 of the header type marks a multi-function device.
        if (function == 0 && (config_word(window, bus, device, 0, HEADER_TYPE) & 0x80) == 0) break;
      }
    }
  }
  report.add_hex_list("pci_bridges", bridges.entries, bridges.count);
  report.add_hex_list("pci_functions", others.entries, others.count);
}
