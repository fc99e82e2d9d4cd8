// Kernel placement and the lowest-address allocation behind it.
#include <gtest/gtest.h>

#include <string>

#include "tests/uefi_road/road_fixture.h"
#include "uefi/allocate_lowest_above.h"
#include "uefi/kernel_placement.h"

namespace {

// Drives place_kernel() and allocate_lowest_above() against a firmware double, then compares the
// returned addresses with the page requests, frees and console text that the double recorded.
// Tests that loop over placement cases build a new double per case, point the global
// ::system_table at it and put the fixture's table back after the loop. The expected numbers
// follow one layout: 34 MiB are allocated, 32 MiB stay as the kernel's reserve, and the remaining
// 512 pages go back from in front of and behind it.
constexpr UINT64 PAGES_34_MIB = 0x2200;

class KernelPlacementTest : public RoadTest {};

// The kernel base is a 2 MiB boundary; the reserve starts 0x3000 above it and the execution
// address lies 0x8000 above it. head_pages and tail_pages add up to 512, the 2 MiB by which the
// allocation exceeds the reserve.
struct PlacementCase {
  UINT32 allocation;
  UINT32 reserve;
  UINT32 head_pages;  // 0: nothing given back below the reserve
  UINT32 tail_pages;
  UINT32 execution_address;
  // True when the allocation starts too high for the boundary below it. A start of 0x40003000
  // still serves base 0x40000000, but 0x40004000 is one page past that reserve address, so the
  // base becomes 0x40200000.
  bool moved_up;
};

TEST_F(KernelPlacementTest, PlacesTheKernelBaseAndGivesBackHeadAndTail) {
  // The fourth row traced: the allocation covers 0x40004000 to 0x42204000 and the reserve
  // 0x40203000 to 0x42203000. That leaves 0x1ff000 bytes, or 511 pages, in front and one page
  // behind.
  const PlacementCase cases[] = {
      {0x40000000, 0x40003000, 3, 509, 0x40008000, false},
      {0x40001000, 0x40003000, 2, 510, 0x40008000, false},
      {0x40003000, 0x40003000, 0, 512, 0x40008000, false},
      {0x40004000, 0x40203000, 511, 1, 0x40208000, true},
      {0x401ff000, 0x40203000, 4, 508, 0x40208000, true},
  };
  for (const PlacementCase &c : cases) {
    SCOPED_TRACE(c.allocation);
    // Lives for one iteration, so requests and frees start from zero for each row and the indexes
    // below can be absolute.
    efi_double::Firmware fresh;
    ::system_table = fresh.system_table();
    log_level = 10;
    // The region begins at the wanted allocation address and holds 256 MiB, so the lowest fitting
    // address is its very start, even where that is not 2 MiB-aligned.
    fresh.memory_map.add(EfiConventionalMemory, c.allocation, 0x10000);

    UINT32 execution = 0, reserve = 0, reserve_size = 0;
    ASSERT_EQ(place_kernel(&execution, &reserve, &reserve_size), EFI_SUCCESS);
    EXPECT_EQ(execution, c.execution_address);
    EXPECT_EQ(reserve, c.reserve);
    EXPECT_EQ(reserve_size, 0x2000000u);

    ASSERT_EQ(fresh.pages.requests().size(), 1u);
    EXPECT_EQ(fresh.pages.requests()[0].type, AllocateAddress);
    EXPECT_EQ(fresh.pages.requests()[0].memory_type, EfiLoaderData);
    EXPECT_EQ(fresh.pages.requests()[0].address_in, c.allocation);
    EXPECT_EQ(fresh.pages.requests()[0].pages, PAGES_34_MIB);

    std::vector<efi_double::PagesDouble::Free> expected;
    // With no head there must be no free call for it at all, not a call with zero pages; the size
    // comparison below would catch one.
    if (c.head_pages) expected.push_back({c.allocation, c.head_pages});
    expected.push_back({static_cast<UINT64>(c.reserve) + 0x2000000, c.tail_pages});
    ASSERT_EQ(fresh.pages.frees().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(fresh.pages.frees()[i].address, expected[i].address);
      EXPECT_EQ(fresh.pages.frees()[i].pages, expected[i].pages);
    }
    // What stays taken is exactly the reserve.
    EXPECT_TRUE(fresh.pages.is_live(c.reserve));
    EXPECT_EQ(fresh.pages.live_count(), 1u);

    std::string messages = fresh.console.utf8();
    char moved[128];
    snprintf(moved, sizeof moved,
             "EFI stub: Free memory starts at 0x%x, setting kernel_base to 0x%x\r\n", c.allocation,
             c.execution_address - 0x8000);
    char debug[128];
    snprintf(debug, sizeof debug, "EFI stub: DEBUG: image addr == 0x%x, reserve_addr == 0x%x\r\n",
             c.execution_address, c.reserve);
    EXPECT_EQ(messages, (c.moved_up ? std::string(moved) : "") + debug);
    for (const std::string &problem : fresh.problems()) ADD_FAILURE() << problem;
  }
  ::system_table = firmware.system_table();
}

TEST_F(KernelPlacementTest, DebugMessageNeedsALogLevelAboveSeven) {
  // The start is already on a 2 MiB boundary, so no message about a moved base can appear. With
  // the fixture's level of 7, empty output therefore shows that the debug message was held back.
  firmware.memory_map.add(EfiConventionalMemory, 0x40000000, 0x10000);
  UINT32 execution, reserve, size;
  ASSERT_EQ(place_kernel(&execution, &reserve, &size), EFI_SUCCESS);
  EXPECT_EQ(console_text(), "");
}

// The move of the kernel base is information: shown at the default level,
// hidden below it, where the debug message is hidden too.
TEST_F(KernelPlacementTest, TheMoveIsReportedAtTheInformationLevel) {
  const struct {
    int32_t level;
    const char *messages;
  } cases[] = {
      {7, "EFI stub: Free memory starts at 0x40004000, setting kernel_base to 0x40200000\n"},
      {6, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.level);
    efi_double::Firmware fresh;
    ::system_table = fresh.system_table();
    log_level = c.level;
    // One page above the reserve address that belongs to 0x40000000, which forces the move and
    // with it the message under test.
    fresh.memory_map.add(EfiConventionalMemory, 0x40004000, 0x10000);
    UINT32 execution, reserve, size;
    ASSERT_EQ(place_kernel(&execution, &reserve, &size), EFI_SUCCESS);
    EXPECT_EQ(plain_console_text(fresh), c.messages);
  }
  ::system_table = firmware.system_table();
}

TEST_F(KernelPlacementTest, NoRoomIsReportedAndNothingIsWritten) {
  // One page short of the 34 MiB that placement asks for, although the 32 MiB reserve alone would
  // fit.
  firmware.memory_map.add(EfiConventionalMemory, 0x40000000, PAGES_34_MIB - 1);
  // Large enough, but of a type that is not free memory, so it must be passed over.
  firmware.memory_map.add(EfiLoaderData, 0x50000000, 0x10000);
  // The value 7 is a marker: finding it afterwards shows that a failed call left the outputs
  // alone.
  UINT32 execution = 7, reserve = 7, size = 7;
  EXPECT_EQ(place_kernel(&execution, &reserve, &size), EFI_NOT_FOUND);
  EXPECT_EQ(console_text(), "EFI stub: ERROR: Unable to allocate memory for uncompressed kernel.\n");
  EXPECT_EQ(execution, 7u);
  EXPECT_EQ(reserve, 7u);
  EXPECT_EQ(size, 7u);
  EXPECT_EQ(firmware.pages.live_count(), 0u);
  EXPECT_EQ(firmware.pool.live_count(), 0u);
}

// The kernel image and its zero-initialised data get the 32 MiB - 0x5000
// from the execution address to the end of the reserve. One byte more, in
// either, or sizes whose sum passes 32 bits, are refused before the firmware
// is asked for anything.
TEST_F(KernelPlacementTest, AKernelThatDoesNotFitItsReserveIsRefusedBeforeAnyAllocation) {
  // 33533952 bytes. The 0x5000 is the distance from the reserve's start to the execution address,
  // for example 0x40003000 to 0x40008000.
  constexpr UINT32 ROOM = 0x2000000 - 0x5000;
  // The row 0xfffff000 + 0x2000 guards the width of the sum: in 32 bits it would wrap to 0x1000
  // and seem to fit, while the true total is 4294971392. The first two rows fill the room to the
  // last byte.
  struct SizeCase {
    UINT32 image, bss;
    const char *message;  // empty: it fits
  } cases[] = {
      {ROOM - 0x4000, 0x4000, ""},
      {ROOM, 0, ""},
      {ROOM - 0x4000, 0x4001,
       "EFI stub: ERROR: Kernel needs 33533953 bytes (33517568 image + 16385 zero-initialised), "
       "more than the 33533952 bytes reserved for it\n"},
      {ROOM + 1, 0,
       "EFI stub: ERROR: Kernel needs 33533953 bytes (33533953 image + 0 zero-initialised), "
       "more than the 33533952 bytes reserved for it\n"},
      {63u << 20, 0x4000,
       "EFI stub: ERROR: Kernel needs 66076672 bytes (66060288 image + 16384 zero-initialised), "
       "more than the 33533952 bytes reserved for it\n"},
      {0xffffffff, 0xffffffff,
       "EFI stub: ERROR: Kernel needs 8589934590 bytes (4294967295 image + 4294967295 "
       "zero-initialised), more than the 33533952 bytes reserved for it\n"},
      {0xfffff000, 0x2000,
       "EFI stub: ERROR: Kernel needs 4294971392 bytes (4294963200 image + 8192 zero-initialised), "
       "more than the 33533952 bytes reserved for it\n"},
      {0, 0xfffff000,
       "EFI stub: ERROR: Kernel needs 4294963200 bytes (0 image + 4294963200 zero-initialised), "
       "more than the 33533952 bytes reserved for it\n"},
  };
  for (const SizeCase &c : cases) {
    SCOPED_TRACE(std::to_string(c.image) + " + " + std::to_string(c.bss));
    efi_double::Firmware fresh;
    ::system_table = fresh.system_table();
    // Plenty of free memory, so a refusal can come from the kernel's size alone.
    fresh.memory_map.add(EfiConventionalMemory, 0x40000000, 0x10000);
    seam_kernel_size = c.image;
    seam_kernel_bss_size = c.bss;
    UINT32 execution = 7, reserve = 7, size = 7;
    const EFI_STATUS status = place_kernel(&execution, &reserve, &size);
    EXPECT_EQ(plain_console_text(fresh), c.message);
    if (*c.message == 0) {
      EXPECT_EQ(status, EFI_SUCCESS);
      EXPECT_EQ(execution, 0x40008000u);
      continue;
    }
    EXPECT_EQ(status, EFI_BAD_BUFFER_SIZE);
    EXPECT_EQ(execution, 7u);
    EXPECT_EQ(reserve, 7u);
    EXPECT_EQ(size, 7u);
    // Even the memory map must not have been asked for, which places the size check ahead of the
    // search for a region.
    EXPECT_TRUE(fresh.memory_map.calls().empty());
    EXPECT_TRUE(fresh.pages.requests().empty());
    EXPECT_TRUE(fresh.pool.requests().empty());
  }
  ::system_table = firmware.system_table();
}

TEST_F(KernelPlacementTest, MemoryMapFailureIsPassedOn) {
  // Fails the first request for the memory map. The caller gets this status unchanged, whereas a
  // map without room gives EFI_NOT_FOUND; the printed message is the same for both.
  firmware.memory_map.plan.fail_call(0, EFI_DEVICE_ERROR);
  UINT32 execution, reserve, size;
  EXPECT_EQ(place_kernel(&execution, &reserve, &size), EFI_DEVICE_ERROR);
  EXPECT_EQ(console_text(), "EFI stub: ERROR: Unable to allocate memory for uncompressed kernel.\n");
  EXPECT_EQ(firmware.pool.live_count(), 0u);
}

class AllocateLowestAboveTest : public RoadTest {
 protected:
  // The address that the one successful AllocateAddress call asked for.
  UINT64 granted() {
    for (const auto &request : firmware.pages.requests())
      if (firmware.pages.is_live(request.address_in)) return request.address_in;
    return ~0ull;
  }
};

TEST_F(AllocateLowestAboveTest, AlignmentBelowAPageCountsAsAPage) {
  for (UINT32 alignment : {0u, 1u, 4096u}) {
    SCOPED_TRACE(alignment);
    efi_double::Firmware fresh;
    ::system_table = fresh.system_table();
    fresh.memory_map.add(EfiConventionalMemory, 0x40000000, 16);
    UINT32 address = 0;
    // The minimum 0x40000801 is not page-aligned. Rounding it up to a multiple of 4096 gives
    // 0x40001000, while an alignment of 0 or 1 taken literally would not move it to a page
    // boundary. The size of one byte becomes one page.
    ASSERT_EQ(allocate_lowest_above(1, alignment, &address, 0x40000801), EFI_SUCCESS);
    EXPECT_EQ(address, 0x40001000u);
    ASSERT_EQ(fresh.pages.requests().size(), 1u);
    EXPECT_EQ(fresh.pages.requests()[0].pages, 1u);
    EXPECT_EQ(fresh.pool.live_count(), 0u);
  }
  ::system_table = firmware.system_table();
}

TEST_F(AllocateLowestAboveTest, ChoosesTheFirstFittingConventionalRegionInMapOrder) {
  firmware.memory_map.add(EfiLoaderCode, 0x10000000, 0x1000);
  // Enough pages, but the 1 MiB-aligned start leaves too little room.
  firmware.memory_map.add(EfiConventionalMemory, 0x30001000, 0x100);
  // Listed before a lower region that would also fit: it wins.
  firmware.memory_map.add(EfiConventionalMemory, 0x60000000, 0x1000);
  firmware.memory_map.add(EfiConventionalMemory, 0x20000000, 0x1000);
  UINT32 address = 0;
  // The request is for 0x80 pages. In the region at 0x30001000 the first 1 MiB boundary is
  // 0x30100000, and the region ends at 0x30101000, so a single page remains there. Regions that
  // cannot fit are dropped without asking the firmware, hence one request in total.
  ASSERT_EQ(allocate_lowest_above(0x80000, 0x100000, &address, 0), EFI_SUCCESS);
  EXPECT_EQ(address, 0x60000000u);
  EXPECT_EQ(firmware.pages.requests().size(), 1u);
}

TEST_F(AllocateLowestAboveTest, MinimumIsRespectedAndAlignedUp) {
  firmware.memory_map.add(EfiConventionalMemory, 0x40000000, 0x1000);
  UINT32 address = 0;
  // The minimum lies inside the region and is itself rounded: 0x40123456 goes up to the next
  // multiple of 0x10000, which is 0x40130000.
  ASSERT_EQ(allocate_lowest_above(0x3000, 0x10000, &address, 0x40123456), EFI_SUCCESS);
  EXPECT_EQ(address, 0x40130000u);
  EXPECT_EQ(firmware.pages.requests()[0].pages, 3u);
}

TEST_F(AllocateLowestAboveTest, ARefusalMovesOnToTheNextRegion) {
  firmware.memory_map.add(EfiConventionalMemory, 0x40000000, 0x100);
  firmware.memory_map.add(EfiConventionalMemory, 0x50000000, 0x100);
  // The firmware may refuse a range that its own map lists as free, so a refusal must not end the
  // search.
  firmware.pages.allocate_plan.fail_call(0, EFI_NOT_FOUND);
  UINT32 address = 0;
  ASSERT_EQ(allocate_lowest_above(0x1000, 0x1000, &address, 0), EFI_SUCCESS);
  EXPECT_EQ(address, 0x50000000u);
  // One try per region: the aligned start only.
  ASSERT_EQ(firmware.pages.requests().size(), 2u);
  EXPECT_EQ(firmware.pages.requests()[0].address_in, 0x40000000u);
}

TEST_F(AllocateLowestAboveTest, NotFoundWhateverTheLastRefusalSaid) {
  firmware.memory_map.add(EfiConventionalMemory, 0x40000000, 0x100);
  // A status other than EFI_NOT_FOUND, so that the test can tell a fixed result from one handed on
  // from the last AllocatePages call.
  firmware.pages.allocate_plan.fail_call(0, EFI_OUT_OF_RESOURCES);
  UINT32 address = 0x1234;
  EXPECT_EQ(allocate_lowest_above(0x1000, 0x1000, &address, 0), EFI_NOT_FOUND);
  EXPECT_EQ(address, 0x1234u);
  EXPECT_EQ(firmware.pool.live_count(), 0u);
}

TEST_F(AllocateLowestAboveTest, MapWithoutConventionalMemoryFindsNothingAndFreesTheMap) {
  firmware.memory_map.add(EfiBootServicesData, 0x40000000, 0x10000);
  firmware.memory_map.add(EfiRuntimeServicesCode, 0x50000000, 0x10000);
  UINT32 address = 0;
  EXPECT_EQ(allocate_lowest_above(0x1000, 0x1000, &address, 0), EFI_NOT_FOUND);
  EXPECT_TRUE(firmware.pages.requests().empty());
  EXPECT_EQ(firmware.pool.live_count(), 0u);
  // A live count of zero would also hold if no buffer had ever been taken; a recorded free shows
  // that the map's buffer was given back.
  EXPECT_GE(firmware.pool.free_calls(), 1u);
}

TEST_F(AllocateLowestAboveTest, NeverReportsAnAllocationBeyondFourGib) {
  // Above 4 GiB, straddling 4 GiB, then one that ends exactly at 4 GiB.
  firmware.memory_map.add(EfiConventionalMemory, 0x100000000ull, 0x10000);
  // Only 1 MiB of this region lies below 4 GiB, so 2 MiB from its start would end at 0x100100000.
  // The next region ends at exactly 0x100000000 and must still be accepted.
  firmware.memory_map.add(EfiConventionalMemory, 0xfff00000, 0x1000);
  firmware.memory_map.add(EfiConventionalMemory, 0xffe00000, 0x200);
  UINT32 address = 0;
  ASSERT_EQ(allocate_lowest_above(0x200000, 0x1000, &address, 0), EFI_SUCCESS);
  EXPECT_EQ(address, 0xffe00000u);
  EXPECT_EQ(firmware.pages.requests().size(), 1u);
}

// Descriptors of 48 bytes and a map size of 56: the stale bytes past the
// map describe free memory that the firmware did not list.
TEST_F(AllocateLowestAboveTest, APartialDescriptorAtTheEndIsNotRead) {
  firmware.memory_map.descriptor_size = 48;
  firmware.memory_map.add(EfiLoaderData, 0x40000000, 0x100);
  firmware.memory_map.add(EfiConventionalMemory, 0x48000000, 0x100);
  // Two descriptors take 96 bytes; 40 fewer leave 56, one whole descriptor and 8 bytes of the
  // second. A walk that checks just the start of each descriptor would take the free region at
  // 0x48000000.
  firmware.memory_map.map_size_short_by = 40;
  UINT32 address = 0x1234;
  EXPECT_EQ(allocate_lowest_above(0x1000, 0x1000, &address, 0), EFI_NOT_FOUND);
  EXPECT_EQ(address, 0x1234u);
  EXPECT_TRUE(firmware.pages.requests().empty());
  EXPECT_EQ(firmware.pool.live_count(), 0u);
}

TEST_F(AllocateLowestAboveTest, DescriptorsLargerThanTheRecordAreWalkedByTheirSize) {
  // With a step of 40 bytes, the size of the record, the second descriptor would be read 8 bytes
  // too early and its type would come from filler.
  firmware.memory_map.descriptor_size = 48;
  firmware.memory_map.add(EfiLoaderData, 0x40000000, 0x100);
  firmware.memory_map.add(EfiConventionalMemory, 0x48000000, 0x100);
  UINT32 address = 0;
  ASSERT_EQ(allocate_lowest_above(0x1000, 0x1000, &address, 0), EFI_SUCCESS);
  EXPECT_EQ(address, 0x48000000u);
}

}  // namespace
