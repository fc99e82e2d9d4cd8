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

// The heap's state, in the zero-initialised data and reached through the
// global offset table. heap_start and heap_end are set by the decompression
// driver before the first allocation; heap_end 0 means no limit, heap_next 0
// means that nothing was allocated yet.
extern uint32_t heap_start;
extern uint32_t heap_end;
extern uint32_t heap_next;
extern int32_t heap_live_count;

#ifdef __cplusplus
}
#endif
