// Single-call decoding of the payload's XZ stream straight into its final
// place; the output doubles as the decoder's dictionary.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Receives the failure text (NUL-terminated). It may return.
typedef void (*decompress_error_callback)(const char *message);

// Decodes the XZ stream at input (length bytes; anything behind the stream's
// footer is not read) into output, writing no more than output_size bytes.
// Returns 0 when the whole stream was decoded; otherwise hands the failure
// text to error, after the decoder has been torn down, and returns -1.
int32_t decompress_payload(const uint8_t *input, uint32_t length, uint8_t *output,
                           uint32_t output_size, decompress_error_callback error);

#ifdef __cplusplus
}
#endif
