#include "xz/arm_branch_filter.h"

#include "xz/input_cursor.h"

void arm_branch_decode(uint8_t *data, size_t size) {
  for (size_t i = 0; size - i >= 4; i += 4) {
    // Byte by byte: the block may begin at any address.
    if (data[i + 3] != 0xeb) {
      continue;
    }
    uint32_t word = arm_branch_decode_word(load_le32(data + i), i);
    data[i] = static_cast<uint8_t>(word);
    data[i + 1] = static_cast<uint8_t>(word >> 8);
    data[i + 2] = static_cast<uint8_t>(word >> 16);
  }
}
