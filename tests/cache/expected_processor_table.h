// What the processor table must hold, row by row, written down on its own
// (not read from the assembly), and the matching rule: the first row whose
// ID value equals MIDR in every bit of its mask.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ExpectedCacheRow {
  uint32_t id;
  uint32_t mask;
  std::string enable, disable, clean;  // routine names, "none" for a plain return
};

const std::vector<ExpectedCacheRow> &expected_processor_table();

// Index of the row that must serve `midr`.
unsigned expected_row_for(uint32_t midr);
