// The stream: header, blocks, index and footer, each verified.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "xz/decoder_state.h"
#include "xz/input_cursor.h"

// Decodes one stream from the cursor on. XZ_STREAM_END leaves the cursor
// just past the footer; nothing behind it is read.
xz_ret decode_stream(xz_dec &s, InputCursor &in, uint8_t *out, size_t &out_pos, size_t out_size);
