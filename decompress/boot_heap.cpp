#include "decompress/boot_heap.h"

uint32_t heap_start;
uint32_t heap_end;
uint32_t heap_next;
int32_t heap_live_count;

void *heap_alloc(int32_t size) {
  if (size < 0) {
    return nullptr;
  }
  uint32_t position = heap_next != 0 ? heap_next : heap_start;
  uint32_t block = (position + 3) & ~uint32_t{3};
  // A block that would wrap past the top of the address space is refused
  // without touching the state; no caller asks for one.
  if (block < position || static_cast<uint32_t>(size) > UINT32_MAX - block) {
    return nullptr;
  }
  // The bump pointer advances even when the request is then refused, so
  // every later request fails too until the heap has been emptied.
  heap_next = block + static_cast<uint32_t>(size);
  if (heap_end != 0 && heap_next >= heap_end) {
    return nullptr;
  }
  heap_live_count += 1;
  return reinterpret_cast<void *>(static_cast<uintptr_t>(block));
}

void heap_free(void *) {
  heap_live_count -= 1;
  if (heap_live_count == 0) {
    heap_next = heap_start;
  }
}
