/*
 * Lets the entry code's callers run on the host: each seam logs itself, and the one that would
 * leave for good unwinds by exception instead.
 */
#include "tests/uefi_road/entry_seams.h"

#include "entry/kernel_sizes.h"
#include "entry/stack_guard_slot.h"
#include "entry/uefi_reentry.h"

std::vector<std::string> entry_seam_events;
uint32_t seam_kernel_size = SEAM_KERNEL_SIZE;
uint32_t seam_kernel_bss_size = SEAM_KERNEL_BSS_SIZE;

uint32_t read_kernel_size() { return seam_kernel_size; }
uint32_t read_kernel_bss_size() { return seam_kernel_bss_size; }

void stack_guard_slot_set_runtime() { entry_seam_events.push_back("guard:runtime"); }
void stack_guard_slot_set_link() { entry_seam_events.push_back("guard:link"); }

void uefi_reentry(uint32_t kernel_execution_address, uint32_t device_tree,
                  uint32_t device_tree_size) {
  // Logged before the throw, so the event stands even though control never comes back here.
  entry_seam_events.push_back("reentry");
  throw Reentry{kernel_execution_address, device_tree, device_tree_size};
}
