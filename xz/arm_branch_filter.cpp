#include "xz/arm_branch_filter.h"

void arm_branch_decode(uint8_t *data, size_t size) {
  for (size_t i = 0; size - i >= 4; i += 4) {
    // BL with the condition "always": offset in the low 24 bits, in words.
    if (data[i + 3] != 0xeb) {
      continue;
    }
    uint32_t target = (uint32_t{data[i]} | (uint32_t{data[i + 1]} << 8) |
                       (uint32_t{data[i + 2]} << 16)) << 2;
    // The program counter reads 8 bytes ahead of the instruction.
    uint32_t offset = (target - (static_cast<uint32_t>(i) + 8)) >> 2;
    data[i] = static_cast<uint8_t>(offset);
    data[i + 1] = static_cast<uint8_t>(offset >> 8);
    data[i + 2] = static_cast<uint8_t>(offset >> 16);
  }
}
