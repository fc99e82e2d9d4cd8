// The entry code's side of the UEFI road on the host: uefi_reentry, which
// on the target never returns, throws the arguments it was given; the stack
// guard slot records how it was set; the kernel's sizes are the test's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Reentry {
  uint32_t kernel_execution_address;
  uint32_t device_tree;
  uint32_t device_tree_size;
};

// What happened at the entry code's seams, in order: "guard:runtime",
// "guard:link", "reentry".
extern std::vector<std::string> entry_seam_events;

// What read_kernel_size and read_kernel_bss_size answer.
extern uint32_t seam_kernel_size;
extern uint32_t seam_kernel_bss_size;
// A kernel of 1 MiB with 16 KiB of zero-initialised data, which fits.
constexpr uint32_t SEAM_KERNEL_SIZE = 0x100000, SEAM_KERNEL_BSS_SIZE = 0x4000;
