// The decompression driver: turns the payload into the kernel image at the
// kernel execution address, or reports the failure and halts.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Called once by the common boot path, after the address fix-up and the
// clearing of the zero-initialised data. heap_base and heap_limit bound the
// boot heap. Returns only when the kernel image lies at output, with the
// length that the size word gives.
void decompress_kernel_image(uint32_t output, uint32_t heap_base, uint32_t heap_limit,
                             uint32_t machine);

// The driver's record of its arguments.
extern uint32_t output_start;
extern uint32_t machine_type;

// Bounds of the payload, placed by the link: the XZ stream followed by the
// size word, a 4-byte little-endian count of the kernel image's bytes.
extern const uint8_t payload_start[];
extern const uint8_t payload_end[];

#ifdef __cplusplus
}
#endif
