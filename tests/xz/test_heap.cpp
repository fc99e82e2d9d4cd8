/*
 * Implements the decoder's heap on malloc, keeping a map of live blocks so that each release can
 * be checked and its size subtracted.
 */
#include "tests/xz/test_heap.h"

#include <stdlib.h>

#include <map>

#include "decompress/boot_heap.h"

namespace {

std::vector<int> recorded;
std::map<void *, size_t> live;
size_t live_bytes;
size_t peak;
int failing;

} // namespace

namespace test_heap {

void reset(int failing_request) {
  recorded.clear();
  // Blocks still outstanding count towards the new peak.
  peak = live_bytes;
  failing = failing_request;
}

const std::vector<int> &requests() { return recorded; }
size_t peak_bytes() { return peak; }
size_t live_blocks() { return live.size(); }

} // namespace test_heap

void *heap_alloc(int32_t size) {
  // Recorded before the failure check, so a refused request also appears in the list.
  recorded.push_back(size);
  if (size < 0 || static_cast<int>(recorded.size()) == failing) {
    return nullptr;
  }
  // A zero-size request still gets a distinct block.
  void *block = malloc(size > 0 ? size : 1);
  live[block] = static_cast<size_t>(size);
  live_bytes += static_cast<size_t>(size);
  if (live_bytes > peak) {
    peak = live_bytes;
  }
  return block;
}

void heap_free(void *block) {
  auto it = live.find(block);
  if (it == live.end()) {
    abort(); // released twice or never handed out
  }
  live_bytes -= it->second;
  live.erase(it);
  free(block);
}
