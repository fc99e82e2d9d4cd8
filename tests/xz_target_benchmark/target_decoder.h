// What the decoding program measures: one decoder, linked in by the program
// that names it, decoding one whole XZ stream in a single call.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Decodes the stream at in[0, in_size) into out; true when the whole stream
// decoded and verified, with *decoded set to the bytes written.
bool target_decode(const uint8_t *in, size_t in_size, uint8_t *out, size_t out_size,
                   size_t *decoded);

// The most heap bytes the decoder held at once, or -1 when not known.
long target_decode_heap_peak();
