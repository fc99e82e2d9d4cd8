// heap_alloc/heap_free for host tests of the XZ decoder: malloc underneath,
// with the sizes and order of the requests recorded, a chosen request made
// to fail, and the peak of the bytes outstanding.
#pragma once

#include <stddef.h>

#include <vector>

namespace test_heap {

// Forgets the recorded requests and the peak; 0 = no request fails,
// n = the n-th request from now on (counting from 1) fails.
void reset(int failing_request = 0);
const std::vector<int> &requests();
size_t peak_bytes();
size_t live_blocks();

} // namespace test_heap
