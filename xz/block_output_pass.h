// The one pass over a block's output once its LZMA2 data has ended: the Arm
// branch filter, when the block has it, and the CRC-32 of the result.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Filters data[0, size) in place when arm_filter is set (position 0 is the
// block's first byte) and returns the CRC-32 of the filtered bytes.
uint32_t filter_and_crc32(uint8_t *data, size_t size, bool arm_filter);
