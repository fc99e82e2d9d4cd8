// The entry code's side of the UEFI road on the host: uefi_reentry, which
// on the target never returns, throws the arguments it was given; the stack
// guard slot records how it was set.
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
