// The Arm branch filter (BCJ ARM), decoding direction: the encoder turned
// the relative offsets of BL instructions into absolute targets so that
// repeated calls compress better; this turns them back.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Filters a whole block's output in place; position 0 is the block's first
// byte. A trailing group of fewer than 4 bytes stays as it is.
void arm_branch_decode(uint8_t *data, size_t size);
