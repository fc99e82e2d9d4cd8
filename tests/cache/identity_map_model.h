// The page directory that caches_enable must leave: an identity map of 4096
// one-MiB sections, cacheable over the RAM window and the two sections of
// the code that built it, uncached (bit 4 set) everywhere else.
#pragma once

#include <cstdint>
#include <vector>

constexpr uint32_t PAGE_DIRECTORY_ENTRIES = 4096;
constexpr uint32_t ATTRS_V4 = 0x1e;  // ARMv4, ARMv6 and Faraday enables
constexpr uint32_t ATTRS_V7 = 0x0e;  // the CPUID-scheme enable

// (kernel execution address - 16 KiB) rounded down to 16 KiB.
uint32_t page_directory_address(uint32_t kernel_address);

// `code_address` is any address inside the code that built the map.
std::vector<uint32_t> expected_page_directory(uint32_t kernel_address, uint32_t code_address,
                                              uint32_t cacheable_attrs);

// The test kernel reports a page directory as runs: (first index, count,
// entry value of the first); within a run each section descriptor (bits 1:0
// = 0b10) is the one before plus 1 MiB and any other value repeats. Throws std::runtime_error on runs that do not cover
// the 4096 entries exactly once, in order.
std::vector<uint32_t> page_directory_from_runs(const std::vector<uint32_t> &runs);
