#include "tests/uefi_road/entry_seams.h"

#include "entry/stack_guard_slot.h"
#include "entry/uefi_reentry.h"

std::vector<std::string> entry_seam_events;

extern "C" {
// Where the boot stack's top and the heap's end would lie in an image whose
// stack top is not page-aligned, as in the real layout.
alignas(4096) char fake_image_layout[0x20000];
}
asm(".globl boot_stack_top\n"
    ".set boot_stack_top, fake_image_layout + 0x1618\n"
    ".globl boot_heap_end\n"
    ".set boot_heap_end, fake_image_layout + 0x11618\n");

uintptr_t fake_boot_stack_top() { return reinterpret_cast<uintptr_t>(fake_image_layout) + 0x1618; }
uintptr_t fake_boot_heap_end() { return reinterpret_cast<uintptr_t>(fake_image_layout) + 0x11618; }

void stack_guard_slot_set_runtime() { entry_seam_events.push_back("guard:runtime"); }
void stack_guard_slot_set_link() { entry_seam_events.push_back("guard:link"); }

void uefi_reentry(uint32_t kernel_execution_address, uint32_t device_tree,
                  uint32_t device_tree_size) {
  entry_seam_events.push_back("reentry");
  throw Reentry{kernel_execution_address, device_tree, device_tree_size};
}
