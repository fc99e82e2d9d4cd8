#include "tests/uefi_road/entry_seams.h"

#include "entry/stack_guard_slot.h"
#include "entry/uefi_reentry.h"

std::vector<std::string> entry_seam_events;

void stack_guard_slot_set_runtime() { entry_seam_events.push_back("guard:runtime"); }
void stack_guard_slot_set_link() { entry_seam_events.push_back("guard:link"); }

void uefi_reentry(uint32_t kernel_execution_address, uint32_t device_tree,
                  uint32_t device_tree_size) {
  entry_seam_events.push_back("reentry");
  throw Reentry{kernel_execution_address, device_tree, device_tree_size};
}
