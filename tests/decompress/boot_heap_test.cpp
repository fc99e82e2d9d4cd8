#include "decompress/boot_heap.h"

#include <gtest/gtest.h>

namespace {

void *at(uint32_t address) { return reinterpret_cast<void *>(static_cast<uintptr_t>(address)); }

// The heap only hands out addresses and never touches the memory, so the
// bounds need not be real memory.
class BootHeap : public testing::Test {
 protected:
  void SetUp() override { reset(0x1000, 0x11000); }
  // The state that the cleared zero-initialised data and the driver leave.
  void reset(uint32_t start, uint32_t end) {
    heap_start = start;
    heap_end = end;
    heap_next = 0;
    heap_live_count = 0;
  }
};

TEST_F(BootHeap, RefusesANegativeSizeAndChangesNothing) {
  ASSERT_EQ(heap_alloc(8), at(0x1000));
  EXPECT_EQ(heap_alloc(-1), nullptr);
  EXPECT_EQ(heap_alloc(INT32_MIN), nullptr);
  EXPECT_EQ(heap_next, 0x1008u);
  EXPECT_EQ(heap_live_count, 1);
}

TEST_F(BootHeap, HandsOutConsecutiveBlocksAlignedToFourBytes) {
  reset(0x1002, 0x11000);
  EXPECT_EQ(heap_alloc(10), at(0x1004));
  EXPECT_EQ(heap_next, 0x100eu);
  EXPECT_EQ(heap_alloc(1), at(0x1010));
  EXPECT_EQ(heap_alloc(4), at(0x1014));  // already aligned: stays
  EXPECT_EQ(heap_alloc(0), at(0x1018));  // a zero-size block is a block
  EXPECT_EQ(heap_live_count, 4);
  EXPECT_EQ(heap_next, 0x1018u);
}

TEST_F(BootHeap, RefusesABlockEndingAtTheHeapEnd) {
  reset(0x2000, 0x2010);
  EXPECT_EQ(heap_alloc(15), at(0x2000));
  reset(0x2000, 0x2010);
  EXPECT_EQ(heap_alloc(16), nullptr);
  EXPECT_EQ(heap_live_count, 0);
  // The bump pointer stays advanced after the refusal ...
  EXPECT_EQ(heap_next, 0x2010u);
  // ... so even an empty request fails now.
  EXPECT_EQ(heap_alloc(0), nullptr);
}

TEST_F(BootHeap, StaysFullUntilEveryBlockIsReleased) {
  reset(0x2000, 0x2100);
  void *a = heap_alloc(0x40);
  void *b = heap_alloc(0x40);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(heap_alloc(0x100), nullptr);
  heap_free(a);
  EXPECT_EQ(heap_alloc(0), nullptr);
  heap_free(b);
  EXPECT_EQ(heap_next, 0x2000u);
  EXPECT_EQ(heap_alloc(0x40), at(0x2000));
}

TEST_F(BootHeap, ReturnsToItsStartWhenTheLastOfThreeBlocksIsReleased) {
  // The decoder's three blocks.
  void *blocks[] = {heap_alloc(1208), heap_alloc(56), heap_alloc(28456)};
  EXPECT_EQ(blocks[2], at(0x1000 + 1208 + 56));
  EXPECT_EQ(heap_next, 0x1000u + 29720);
  heap_free(blocks[0]);
  heap_free(blocks[1]);
  EXPECT_EQ(heap_next, 0x1000u + 29720);
  EXPECT_EQ(heap_live_count, 1);
  heap_free(blocks[2]);
  EXPECT_EQ(heap_next, 0x1000u);
  EXPECT_EQ(heap_live_count, 0);
  EXPECT_EQ(heap_alloc(4), at(0x1000));
}

TEST_F(BootHeap, CountsAnyReleasedValueAndResetsOnlyWhenTheCountPassesZero) {
  ASSERT_NE(heap_alloc(8), nullptr);
  heap_free(nullptr);  // the argument is not looked at
  EXPECT_EQ(heap_next, 0x1000u);
  heap_free(nullptr);
  EXPECT_EQ(heap_live_count, -1);
  ASSERT_EQ(heap_alloc(8), at(0x1000));  // count back to 0: no reset on alloc
  ASSERT_EQ(heap_alloc(8), at(0x1008));
  heap_free(nullptr);  // count 0 again
  EXPECT_EQ(heap_next, 0x1000u);
}

TEST_F(BootHeap, HasNoLimitWhenTheEndIsZero) {
  reset(0x1000, 0);
  EXPECT_EQ(heap_alloc(INT32_MAX), at(0x1000));
  EXPECT_EQ(heap_alloc(0x10000000), at(0x80001000));
  EXPECT_EQ(heap_live_count, 2);
}

TEST_F(BootHeap, RefusesABlockPastTheTopOfTheAddressSpaceWithoutChangingState) {
  reset(0xfffffff0, 0);
  EXPECT_EQ(heap_alloc(0x10), nullptr);  // would end exactly at 4 GiB
  EXPECT_EQ(heap_next, 0u);
  EXPECT_EQ(heap_alloc(0xf), at(0xfffffff0));
  reset(0xfffffffd, 0);
  EXPECT_EQ(heap_alloc(0), nullptr);  // the alignment alone wraps
  EXPECT_EQ(heap_next, 0u);
  EXPECT_EQ(heap_live_count, 0);
}

}  // namespace
