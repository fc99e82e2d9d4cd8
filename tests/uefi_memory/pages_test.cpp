/*
 * Checks how byte sizes and an address ceiling turn into page requests to the firmware double. A
 * queued answer fixes the address the double hands out, and its logs of requests and frees show
 * what reached the firmware. Both suites use the same fixture type, and the table of free cases
 * first allocates what it then gives back.
 */
#include "uefi/pages.h"

#include <gtest/gtest.h>

#include "tests/efi_double/firmware_fixture.h"

namespace {

using AllocatePagesBelow = efi_double::FirmwareTest;
using FreePagesRange = efi_double::FirmwareTest;

// The expected limit is the last byte of the highest page that ends at or below `max`: 0x60000000
// gives 0x5fffffff and 0x1800 gives 0xfff, while 0x1fff already ends a page and stays.
TEST_F(AllocatePagesBelow, AsksForWholePagesBelowTheLimit) {
  struct Case {
    UINT32 size;
    UINT32 max;
    UINTN pages;
    EFI_PHYSICAL_ADDRESS limit;
  };
  const Case cases[] = {
      {1, 0xffffffff, 1, 0xffffffff},
      {4096, 0xffffffff, 1, 0xffffffff},
      {4097, 0x5fffffff, 2, 0x5fffffff},
      {0x200000, 0x60000000, 0x200, 0x5fffffff},
      {1, 0x1800, 1, 0xfff},
      {1, 0x1fff, 1, 0x1fff},
      {1, 0xfff, 1, 0xfff},
      {0xffffffff, 0xffffffff, 0x100000, 0xffffffff},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.size);
    SCOPED_TRACE(c.max);
    firmware.pages.answers.push_back(0);
    // Differs from the queued 0, so the check below proves that the address was written.
    UINT32 address = 0x1234;
    ASSERT_EQ(allocate_pages_below(c.size, &address, c.max), EFI_SUCCESS);
    const auto &request = firmware.pages.requests().back();
    EXPECT_EQ(request.type, AllocateMaxAddress);
    EXPECT_EQ(request.memory_type, EfiLoaderData);
    EXPECT_EQ(request.pages, c.pages);
    EXPECT_EQ(request.address_in, c.limit);
    EXPECT_EQ(address, 0u);
    free_pages_range(c.size, address);
  }
}

TEST_F(AllocatePagesBelow, WritesTheAddressOnSuccess) {
  firmware.pages.answers.push_back(0x47000000);
  UINT32 address = 0;
  ASSERT_EQ(allocate_pages_below(0x2000, &address, 0xffffffff), EFI_SUCCESS);
  EXPECT_EQ(address, 0x47000000u);
}

TEST_F(AllocatePagesBelow, GivesHostMemoryThatCanBeWritten) {
  UINT32 address = 0;
  ASSERT_EQ(allocate_pages_below(8192, &address, 0xffffffff), EFI_SUCCESS);
  memset(reinterpret_cast<void *>(static_cast<uintptr_t>(address)), 0, 8192);
  free_pages_range(8192, address);
  EXPECT_EQ(firmware.pages.live_count(), 0u);
}

TEST_F(AllocatePagesBelow, FailureLeavesTheAddressAlone) {
  firmware.pages.allocate_plan.fail_call(0, EFI_OUT_OF_RESOURCES);
  UINT32 address = 0xabcd0000;
  EXPECT_EQ(allocate_pages_below(4096, &address, 0xffffffff), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(address, 0xabcd0000u);
}

TEST_F(AllocatePagesBelow, LimitBelowTheFirstPageBoundaryFindsNothing) {
  UINT32 address = 0x55;
  EXPECT_EQ(allocate_pages_below(1, &address, 0x800), EFI_OUT_OF_RESOURCES);
  // One byte is a valid size, but no whole page ends at or below 0x800, so the call is refused
  // before the firmware is asked.
  EXPECT_TRUE(firmware.pages.requests().empty());
  EXPECT_EQ(address, 0x55u);
}

TEST_F(FreePagesRange, CountsPartialPagesAsWhole) {
  struct Case {
    UINT32 size;
    UINTN pages;
  };
  // 0xffffffff must round up without wrapping: adding 0xfff in 32 bits would give 0xffe, and so no
  // pages instead of 0x100000.
  const Case cases[] = {{1, 1}, {4095, 1}, {4096, 1}, {4097, 2}, {0x200000, 0x200},
                        {0xffffffff, 0x100000}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.size);
    firmware.pages.answers.push_back(0);
    UINT32 address = 0;
    ASSERT_EQ(allocate_pages_below(c.size, &address, 0xffffffff), EFI_SUCCESS);
    free_pages_range(c.size, address);
    ASSERT_FALSE(firmware.pages.frees().empty());
    EXPECT_EQ(firmware.pages.frees().back().address, 0u);
    EXPECT_EQ(firmware.pages.frees().back().pages, c.pages);
  }
  EXPECT_EQ(firmware.pages.live_count(), 0u);
}

TEST_F(FreePagesRange, SizeZeroMakesNoFirmwareCall) {
  free_pages_range(0, 0x40000000);
  EXPECT_TRUE(firmware.pages.frees().empty());
}

}  // namespace
