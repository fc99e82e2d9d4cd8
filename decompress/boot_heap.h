// The boot heap: a bump allocator over the 64 KiB behind the boot stack,
// whose only user is the XZ decoder. Blocks are 4-byte aligned; releases only
// count, and the whole heap is free again when the last block is released.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

void *heap_alloc(int32_t size);
void heap_free(void *block);

#ifdef __cplusplus
}
#endif
