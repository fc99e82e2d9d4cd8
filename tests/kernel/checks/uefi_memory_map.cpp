// The final UEFI memory map that /chosen names, read the way a kernel reads
// it: where it is and how it is laid out, whether it is sound (descriptors
// of a usable size and version and type, none empty, none overlapping
// another), the region that holds the kernel's entry, whether the kernel's
// own span (its image and the zero-initialised area above it) is loader
// data throughout, and every runtime region with the virtual address the
// UEFI road gave it, for the host to check the layout. Nothing is added on
// any other road.
#include "tests/kernel/checks/kernel_check.h"
#include "tests/kernel/test_kernel_header.h"
#include "tests/kernel/uefi_memory_map.h"
#include "tests/kernel/uefi_tables.h"

namespace {

constexpr uint32_t DESCRIPTOR_VERSION = 1;
constexpr uint32_t EFI_LOADER_DATA = 2;
constexpr uint32_t MEMORY_TYPES = 16;  // EfiReservedMemoryType .. EfiUnacceptedMemoryType
constexpr unsigned RUNTIME_SHOWN = 16;

bool overlap(const UefiMemoryDescriptor &a, const UefiMemoryDescriptor &b) {
  return a.physical_start < b.physical_end() && b.physical_start < a.physical_end();
}

const char *unsound(const UefiMemoryMap &map) {
  if (!map.walkable()) return "not_walkable";
  if (map.descriptor_size() % 8 != 0) return "bad_descriptor_size";
  if (map.version() != DESCRIPTOR_VERSION) return "bad_version";
  uint32_t end = 0;  // the test kernel has no division routine
  while (end < map.size()) end = map.next(end);
  if (end != map.size()) return "bad_size";
  UefiMemoryDescriptor d, e;
  for (uint32_t offset = 0; map.descriptor(offset, &d); offset = map.next(offset)) {
    if (d.type >= MEMORY_TYPES) return "bad_type";
    if (d.pages == 0 || d.pages >> 52 != 0) return "bad_pages";
    for (uint32_t earlier = 0; earlier < offset; earlier = map.next(earlier))
      if (map.descriptor(earlier, &e) && overlap(d, e)) return "overlap";
  }
  return nullptr;
}

void add_entry_region(ReportLine &report, const UefiMemoryMap &map, uint32_t entry) {
  UefiMemoryDescriptor d;
  for (uint32_t offset = 0; map.descriptor(offset, &d); offset = map.next(offset)) {
    if (d.physical_start <= entry && entry < d.physical_end()) {
      uint32_t region[3] = {d.type, static_cast<uint32_t>(d.physical_start),
                            static_cast<uint32_t>(d.physical_end())};
      report.add_hex_list("entry_region", region, 3);
      return;
    }
  }
  report.add_text("entry_region", "none");
}

// kernel_span: "loader_data" when every byte from the entry to the end of
// the image and its stack is EfiLoaderData; otherwise where the first other
// byte is ("unmapped" or "not_loader_data") and its address. A span that
// the map calls free is memory the kernel would share with whatever the
// kernel hands that memory to.
void add_kernel_span(ReportLine &report, const UefiMemoryMap &map, const EntryState &state) {
  if (state.image_size == 0) {
    report.add_text("kernel_span", "unknown_size");
    return;
  }
  const uint64_t end = uint64_t{state.entry} + state.image_size + TEST_KERNEL_STACK_SIZE;
  uint64_t at = state.entry;
  while (at < end) {
    UefiMemoryDescriptor d;
    bool found = false;
    for (uint32_t offset = 0; !found && map.descriptor(offset, &d); offset = map.next(offset))
      found = d.physical_start <= at && at < d.physical_end();
    if (!found || d.type != EFI_LOADER_DATA) {
      report.add_text("kernel_span", found ? "not_loader_data" : "unmapped");
      report.add_hex("kernel_span_fault", static_cast<uint32_t>(at));
      return;
    }
    at = d.physical_end();
  }
  report.add_text("kernel_span", "loader_data");
}

// Physical start, virtual start and page count of each runtime region, in
// map order.
void add_runtime_regions(ReportLine &report, const UefiMemoryMap &map) {
  uint32_t regions[RUNTIME_SHOWN * 3];
  unsigned count = 0;
  UefiMemoryDescriptor d;
  for (uint32_t offset = 0; map.descriptor(offset, &d); offset = map.next(offset)) {
    if (!d.runtime()) continue;
    if ((d.physical_start | d.virtual_start | d.pages) >> 32 != 0) {
      report.add_text("runtime_regions", "above_4g");
      return;
    }
    if (count == RUNTIME_SHOWN) {
      report.add_text("runtime_regions", "many");
      return;
    }
    regions[count * 3] = static_cast<uint32_t>(d.physical_start);
    regions[count * 3 + 1] = static_cast<uint32_t>(d.virtual_start);
    regions[count * 3 + 2] = static_cast<uint32_t>(d.pages);
    ++count;
  }
  if (count == 0) {
    report.add_text("runtime_regions", "none");
    return;
  }
  report.add_hex_list("runtime_regions", regions, count * 3);
}

}  // namespace

void check_uefi_memory_map(ReportLine &report, const EntryState &state) {
  DeviceTree tree(state.r2);
  if (uefi_system_table(tree) == nullptr) return;
  UefiMemoryMap map(tree);
  uint32_t fields[4] = {static_cast<uint32_t>(map.start()), map.size(), map.descriptor_size(),
                        map.version()};
  report.add_hex_list("uefi_mmap", fields, 4);
  const char *fault = unsound(map);
  report.add_text("uefi_mmap_check", fault != nullptr ? fault : "ok");
  if (fault != nullptr) return;
  add_entry_region(report, map, state.entry);
  add_kernel_span(report, map, state);
  add_runtime_regions(report, map);
}
