// One block: header, compressed data through the filter chain, padding
// and check. Adds the block's record to the decoder's index tally.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "xz/decoder_state.h"
#include "xz/input_cursor.h"

// The cursor stands at the block header's size byte (not zero).
xz_ret decode_block(xz_dec &s, InputCursor &in, uint8_t *out, size_t &out_pos, size_t out_size);
