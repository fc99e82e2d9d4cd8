// The exit from boot services: the exit loop with a stale map key, the
// callback on the final map, and the whole device-tree-and-exit step with
// its runtime mapping.
#include <gtest/gtest.h>

#include <libfdt.h>

#include <cstring>
#include <vector>

#include "tests/efi_double/exit_double.h"
#include "tests/efi_double/handle_database_double.h"
#include "tests/uefi_road/memory_map_bytes.h"
#include "tests/uefi_road/road_fixture.h"
#include "uefi/build_tree_and_exit.h"
#include "uefi/efi/pci_io.h"
#include "uefi/exit_boot_map_callback.h"
#include "uefi/exit_boot_services.h"
#include "uefi/kernel_device_tree.h"

namespace {

constexpr UINT64 RUNTIME = EFI_MEMORY_RUNTIME;

// Folds the bytes in from the most significant end, so 4-byte and 8-byte properties both become
// host numbers: 00 00 00 90 gives 144. Beyond 8 bytes the leading ones would be shifted out.
uint64_t read_be(const void *value, int length) {
  uint64_t result = 0;
  for (int i = 0; i < length; ++i) result = result << 8 | static_cast<const uint8_t *>(value)[i];
  return result;
}

// Four regions, of which the second and third carry the runtime attribute. Tests index the final
// map in this order: 0 is free memory, 1 the runtime code, 2 the runtime data, 3 the boot data.
class ExitTest : public RoadTest {
 protected:
  ExitTest() {
    firmware.memory_map.add(EfiConventionalMemory, 0x40000000, 0x8000);
    // The runtime code is 16 pages (64 KiB) and the data 512 pages (2 MiB). They stand in
    // descending address order, which lets a test tell map order from address order when virtual
    // addresses are handed out.
    firmware.memory_map.add(EfiRuntimeServicesCode, 0x3f000000, 16, RUNTIME);
    firmware.memory_map.add(EfiRuntimeServicesData, 0x3e000000, 512, RUNTIME);
    firmware.memory_map.add(EfiBootServicesData, 0x48000000, 0x100);
  }

  // The caller's six variables, all named by the record.
  EFI_MEMORY_DESCRIPTOR *buffer = nullptr;
  UINTN map_size = 0, descriptor_size = 0, map_key = 0, buffer_size = 0;
  UINT32 descriptor_version = 0;
  // The record holds the addresses of the members above, so whatever the code under test writes
  // through it can be read back from the fixture's own variables.
  BootMemoryMap map{&buffer, &map_size, &descriptor_size, &descriptor_version, &map_key,
                    &buffer_size};

  efi_double::ExitDouble exit{firmware};
  efi_double::HandleDatabaseDouble handles{firmware};
  // Must stay declared after handles: members are initialised in declaration order, and this one
  // is made by calling it.
  EFI_HANDLE image = handles.new_handle();
};

// What the callback saw each time it ran; it can change the map behind the
// program's back (as an event handler of the firmware could) or fail.
struct CallbackLog {
  // Only the pointers are kept, not the descriptors behind them; equal entries mean that the same
  // buffer was used again.
  std::vector<EFI_MEMORY_DESCRIPTOR *> buffers;
  std::vector<UINTN> sizes;
  unsigned grow_on_runs = 0;  // the first this many runs add a descriptor
  // The default matches no run, so the callback succeeds unless a test picks a run, counted from
  // 0.
  unsigned fail_on_run = ~0u;
  efi_double::Firmware *firmware = nullptr;
};
// The callback takes its log from here because the context argument is null in these tests.
// LeaveBootServicesTest sets it before each test body.
CallbackLog *callback_log;

EFI_STATUS recording_callback(const BootMemoryMap *map, ExitCallbackContext *) {
  CallbackLog &log = *callback_log;
  // Taken before the push, so the first run is number 0. A run that is told to fail is logged all
  // the same.
  const unsigned run = log.buffers.size();
  log.buffers.push_back(*map->buffer);
  log.sizes.push_back(*map->map_size);
  if (run == log.fail_on_run) return EFI_ABORTED;
  // Changing the map here makes the key that was read before the callback stale by the time the
  // exit is tried. Each run adds its own page: run 0 at 0x49000000, run 1 at 0x49001000.
  if (run < log.grow_on_runs) log.firmware->memory_map.add(EfiBootServicesData, 0x49000000 + run * 0x1000, 1);
  return EFI_SUCCESS;
}

// Drives leave_boot_services alone, with the recording callback in place of the real one. The
// number of logged runs and the number of exit attempts together show which path the loop took.
class LeaveBootServicesTest : public ExitTest {
 protected:
  LeaveBootServicesTest() {
    log.firmware = &firmware;
    callback_log = &log;
  }
  EFI_STATUS leave() { return leave_boot_services(image, &map, nullptr, recording_callback); }
  CallbackLog log;
};

// The plain path: one callback, one exit attempt. The map buffer must survive the exit, since the
// caller still needs the map.
TEST_F(LeaveBootServicesTest, FirstKeyCurrent) {
  EXPECT_EQ(leave(), EFI_SUCCESS);
  EXPECT_TRUE(exit.exited());
  ASSERT_EQ(exit.exits().size(), 1u);
  EXPECT_EQ(exit.exits()[0].image, image);
  EXPECT_EQ(log.buffers.size(), 1u);
  EXPECT_TRUE(firmware.pool.is_live(buffer));
}

TEST_F(LeaveBootServicesTest, StaleKeyOnceRereadsIntoTheSameBufferAndTriesAgain) {
  // Only run 0 disturbs the map, so the key from the re-read is still good at the second attempt.
  log.grow_on_runs = 1;
  EXPECT_EQ(leave(), EFI_SUCCESS);
  EXPECT_TRUE(exit.exited());
  ASSERT_EQ(exit.exits().size(), 2u);
  ASSERT_EQ(log.buffers.size(), 2u);
  EXPECT_EQ(log.buffers[0], log.buffers[1]);
  // The callback runs again on the new map: four descriptors the first time, five the second.
  EXPECT_EQ(log.sizes[1], log.sizes[0] + descriptor_size);
  EXPECT_EQ(map_key, firmware.memory_map.map_key);
  // The re-read offers the whole buffer and allocates nothing.
  const auto &reads = firmware.memory_map.calls();
  EXPECT_EQ(reads.back().offered_size, buffer_size);
  EXPECT_TRUE(reads.back().had_buffer);
  EXPECT_EQ(firmware.pool.live_count(), 1u);
}

TEST_F(LeaveBootServicesTest, StaleKeyTwiceGivesUp) {
  // More runs than the loop makes, so the second key is stale as well. The loop must stop after
  // two attempts and hand back the refusal itself.
  log.grow_on_runs = 5;
  EXPECT_EQ(leave(), EFI_INVALID_PARAMETER);
  EXPECT_FALSE(exit.exited());
  EXPECT_EQ(exit.exits().size(), 2u);
  EXPECT_EQ(log.buffers.size(), 2u);
  // After the first refusal nothing is freed.
  EXPECT_TRUE(firmware.pool.is_live(buffer));
}

TEST_F(LeaveBootServicesTest, FailingCallbackFreesTheMapAndDoesNotExit) {
  // The very first run fails, before any exit attempt, so the map buffer can still be given back
  // to the pool.
  log.fail_on_run = 0;
  EXPECT_EQ(leave(), EFI_ABORTED);
  EXPECT_TRUE(exit.exits().empty());
  EXPECT_EQ(firmware.pool.live_count(), 0u);
}

// Run 0 makes the key stale, the exit is refused once, and run 1 then aborts. The status is the
// same as for a failing first run, but with an exit attempt already made the buffer stays
// allocated.
TEST_F(LeaveBootServicesTest, FailingSecondCallbackIsReturnedAndFreesNothing) {
  log.grow_on_runs = 1;
  log.fail_on_run = 1;
  EXPECT_EQ(leave(), EFI_ABORTED);
  EXPECT_EQ(exit.exits().size(), 1u);
  EXPECT_EQ(firmware.pool.live_count(), 1u);
}

// Only EFI_INVALID_PARAMETER counts as a stale key. Another error brings no re-read, no second
// callback and no second attempt, and the buffer stays allocated here too.
TEST_F(LeaveBootServicesTest, OtherExitFailureIsReturnedUnchanged) {
  exit.exit_plan.fail_call(0, EFI_DEVICE_ERROR);
  EXPECT_EQ(leave(), EFI_DEVICE_ERROR);
  EXPECT_EQ(exit.exits().size(), 1u);
  EXPECT_EQ(log.buffers.size(), 1u);
  EXPECT_EQ(firmware.pool.live_count(), 1u);
}

TEST_F(LeaveBootServicesTest, FailingRereadIsReturned) {
  log.grow_on_runs = 1;
  // get_memory_map's read is call 0; the re-read after the refusal is call 1.
  firmware.memory_map.plan.fail_call(1, EFI_DEVICE_ERROR);
  EXPECT_EQ(leave(), EFI_DEVICE_ERROR);
  EXPECT_EQ(exit.exits().size(), 1u);
  // Without a new map there is nothing to show the callback, so it does not run a second time.
  EXPECT_EQ(log.buffers.size(), 1u);
}

// With the first read failing, neither the callback nor the exit has a map to work on, and no
// buffer may be left behind.
TEST_F(LeaveBootServicesTest, MapFailureEndsBeforeTheCallback) {
  firmware.memory_map.plan.fail_call(0, EFI_DEVICE_ERROR);
  EXPECT_EQ(leave(), EFI_DEVICE_ERROR);
  EXPECT_TRUE(log.buffers.empty());
  EXPECT_EQ(firmware.pool.live_count(), 0u);
}

TEST_F(LeaveBootServicesTest, PciBusMasteringIsStoppedFirstOnlyWhenAsked) {
  EXPECT_EQ(leave(), EFI_SUCCESS);
  // With the flag off, no handles are looked up at all.
  EXPECT_EQ(handles.locate_handle_plan.calls(), 0u);

  // The fixture's firmware has already been left by the first call, so the second one needs a
  // firmware, an exit and a handle database of its own, with the global system table pointing
  // there.
  efi_double::Firmware fresh;
  ::system_table = fresh.system_table();
  efi_double::ExitDouble fresh_exit{fresh};
  efi_double::HandleDatabaseDouble fresh_handles{fresh};
  fresh.memory_map.add(EfiConventionalMemory, 0x40000000, 0x8000);
  // Assigned in place, so callback_log still points at the right object.
  log = CallbackLog();
  log.firmware = &fresh;
  flag_disable_pci_dma = true;
  EXPECT_EQ(leave(), EFI_SUCCESS);
  EXPECT_GE(fresh_handles.locate_handle_plan.calls(), 1u);
  // This firmware is local to the test, so its problems are reported here before it goes away.
  for (const std::string &problem : fresh.problems()) ADD_FAILURE() << problem;
  ::system_table = firmware.system_table();
}

// Calls exit_boot_map_callback directly on a map that the test lays out itself, without any exit.
// The tree is built first, because the callback fills in properties that must already exist in
// /chosen.
class ExitCallbackTest : public ExitTest {
 protected:
  ExitCallbackTest() : tree(NEW_TREE_SIZE) {
    // EXPECT and not ASSERT: a fatal assertion returns from the function, which a constructor does
    // not allow.
    EXPECT_EQ(build_kernel_device_tree(tree.data(), "quiet", 0, 0, nullptr, 0), EFI_SUCCESS);
    final_map.add(EfiConventionalMemory, 0x40000000, 0x8000, 0);
    final_map.add(EfiRuntimeServicesCode, 0x3f000000, 16, RUNTIME);
    final_map.add(EfiRuntimeServicesData, 0x3e000000, 512, RUNTIME);
    // Filled with a pattern, so that a test can tell an untouched runtime map from a written one.
    runtime_map.assign(final_map.size(), 0xee);
    // Taken after the last add, so the address and size describe the finished map.
    buffer = final_map.data();
    map_size = final_map.size();
    descriptor_size = final_map.descriptor_size();
    descriptor_version = 1;
  }

  // The capacity is in bytes and covers the whole final map, 3 * 48 = 144, though only the two
  // runtime descriptors are to be copied.
  ExitCallbackContext context() {
    return {reinterpret_cast<EFI_MEMORY_DESCRIPTOR *>(runtime_map.data()), &count, tree.data(),
            runtime_map.size()};
  }

  // A missing node or property leaves a negative length, so the length check fails and the value
  // reads as 0. The width matters as much as the value.
  uint64_t chosen(const char *name, int expected_length) {
    int node = fdt_path_offset(tree.data(), "/chosen");
    int length = -1;
    const void *value = fdt_getprop(tree.data(), node, name, &length);
    EXPECT_EQ(length, expected_length) << name;
    return value ? read_be(value, length) : 0;
  }

  std::vector<UINT8> tree;
  MemoryMapBytes final_map{48};
  std::vector<UINT8> runtime_map;
  UINT32 count = 0;
};

TEST_F(ExitCallbackTest, WritesTheFinalMapIntoChosenAndLaysOutTheRuntimeMap) {
  ExitCallbackContext c = context();
  // Changed after the context was made, and away from the 1 of the fixture, to show that the
  // version comes from the map record.
  descriptor_version = 7;
  ASSERT_EQ(exit_boot_map_callback(&map, &c), EFI_SUCCESS);
  EXPECT_EQ(chosen(CHOSEN_MMAP_START, 8), reinterpret_cast<uintptr_t>(final_map.data()));
  EXPECT_EQ(chosen(CHOSEN_MMAP_SIZE, 4), 3u * 48);
  EXPECT_EQ(chosen(CHOSEN_MMAP_DESC_SIZE, 4), 48u);
  EXPECT_EQ(chosen(CHOSEN_MMAP_DESC_VER, 4), 7u);
  EXPECT_EQ(count, 2u);
  // The 16 pages of runtime code at 0x20000000 end at 0x20010000; the runtime data goes to the
  // next 2 MiB boundary, 0x20200000.
  EXPECT_EQ(final_map.at(1).VirtualStart, 0x20000000u);
  EXPECT_EQ(final_map.at(2).VirtualStart, 0x20200000u);
  // The runtime map is packed: the data region is index 2 in the final map but index 1 here, as
  // free memory is left out.
  EXPECT_EQ(final_map.read(runtime_map.data(), 1).PhysicalStart, 0x3e000000u);
}

// Variant 0 lacks one placeholder, variant 1 has a start of 4 bytes in place of 8, and variant 2
// has no /chosen node.
TEST_F(ExitCallbackTest, PlaceholderMissingOrOfAnotherLengthFails) {
  for (int variant = 0; variant < 3; ++variant) {
    SCOPED_TRACE(variant);
    // Built anew each time, since the variant before has damaged the tree.
    ASSERT_EQ(build_kernel_device_tree(tree.data(), "", 0, 0, nullptr, 0), EFI_SUCCESS);
    // The built tree is packed; opening it in place makes it span the whole buffer again for
    // editing.
    ASSERT_EQ(fdt_open_into(tree.data(), tree.data(), static_cast<int>(tree.size())), 0);
    int node = fdt_path_offset(tree.data(), "/chosen");
    if (variant == 0) fdt_delprop(tree.data(), node, CHOSEN_MMAP_DESC_VER);
    if (variant == 1) fdt_setprop_u32(tree.data(), node, CHOSEN_MMAP_START, 0);
    if (variant == 2) fdt_del_node(tree.data(), node);
    ExitCallbackContext c = context();
    EXPECT_EQ(exit_boot_map_callback(&map, &c), EFI_LOAD_ERROR);
  }
}

TEST_F(ExitCallbackTest, RuntimeDescriptorsThatWouldNotFitTheRuntimeMapFail) {
  ExitCallbackContext c = context();
  // One byte short of two descriptors: 95 where 96 are needed.
  c.runtime_map_capacity = 2 * 48 - 1;
  std::vector<UINT8> before = runtime_map;
  EXPECT_EQ(exit_boot_map_callback(&map, &c), EFI_LOAD_ERROR);
  // The refusal comes before anything is written: the runtime map keeps its pattern and /chosen
  // its all-ones placeholder. That is why the second call, with exactly 96 bytes, can succeed on
  // the same tree.
  EXPECT_EQ(runtime_map, before);
  EXPECT_EQ(chosen(CHOSEN_MMAP_SIZE, 4), 0xffffffffu);
  c.runtime_map_capacity = 2 * 48;
  EXPECT_EQ(exit_boot_map_callback(&map, &c), EFI_SUCCESS);
}

// Runs the whole step against the firmware double, from the first map read to the virtual map, and
// judges it by what the kernel would find: the tree, and the final map reached through /chosen.
class BuildTreeAndExitTest : public ExitTest {
 protected:
  EFI_STATUS run(const VOID *source = nullptr, UINT32 source_size = 0) {
    return build_tree_and_exit_boot_services(image, &tree_address, 0x20000000, 0x10000,
                                             "console=ttyAMA0", source, source_size);
  }
  // The address is held in 32 bits and widened before it becomes a pointer, so the tree's pages
  // must lie below 4 GiB on the host as well.
  const VOID *tree() const { return reinterpret_cast<const VOID *>(uintptr_t{tree_address}); }

  // The final map as /chosen names it.
  MemoryMapBytes chosen_map() {
    int node = fdt_path_offset(tree(), "/chosen");
    auto prop = [&](const char *name) {
      int length = 0;
      const void *value = fdt_getprop(tree(), node, name, &length);
      // A missing property reads as all ones, the same as an 8-byte placeholder that was never
      // filled in.
      return value ? read_be(value, length) : ~0ull;
    };
    const auto *start = reinterpret_cast<const UINT8 *>(uintptr_t(prop(CHOSEN_MMAP_START)));
    const UINTN size = prop(CHOSEN_MMAP_SIZE), desc_size = prop(CHOSEN_MMAP_DESC_SIZE);
    EXPECT_EQ(prop(CHOSEN_MMAP_DESC_VER), 1u);
    MemoryMapBytes copy(desc_size);
    // Steps by the descriptor size that /chosen gives, not by the size of the structure, as a
    // reader of the map has to.
    for (UINTN offset = 0; offset < size; offset += desc_size) {
      const EFI_MEMORY_DESCRIPTOR d = copy.read(start + offset, 0);
      copy.add(d.Type, d.PhysicalStart, d.NumberOfPages, d.Attribute, d.VirtualStart);
    }
    return copy;
  }

  // A recognisable start value: a failure before the tree's allocation must leave it as it is.
  UINT32 tree_address = 0x5555;
};

TEST_F(BuildTreeAndExitTest, LeavesBootServicesAndMapsTheRuntimeRegions) {
  // Larger than the 40 bytes used otherwise, so stepping by the structure's size would misread
  // every descriptor after the first.
  firmware.memory_map.descriptor_size = 48;
  ASSERT_EQ(run(), EFI_SUCCESS);
  EXPECT_TRUE(exit.exited());
  EXPECT_EQ(console_text(), "EFI stub: Exiting boot services...\n");
  EXPECT_EQ(exit.used_after_exit(), "");
  ASSERT_EQ(fdt_check_header(tree()), 0);
  // 2 MiB of pages below 4 GiB, the tree packed inside.
  ASSERT_EQ(firmware.pages.requests().size(), 1u);
  EXPECT_EQ(firmware.pages.requests()[0].type, AllocateMaxAddress);
  EXPECT_EQ(firmware.pages.requests()[0].address_in, 0xffffffffu);
  EXPECT_EQ(firmware.pages.requests()[0].pages, 512u);
  EXPECT_TRUE(firmware.pages.is_live(tree_address));
  EXPECT_LT(fdt_totalsize(tree()), NEW_TREE_SIZE);

  MemoryMapBytes final_map = chosen_map();
  ASSERT_EQ(final_map.size(), 4u * 48);
  EXPECT_EQ(final_map.at(1).VirtualStart, 0x20000000u);
  EXPECT_EQ(final_map.at(2).VirtualStart, 0x20200000u);
  // Free memory is not a runtime region and gets no virtual address.
  EXPECT_EQ(final_map.at(0).VirtualStart, 0u);

  ASSERT_EQ(exit.virtual_maps().size(), 1u);
  const auto &handed = exit.virtual_maps()[0];
  // Only the two runtime descriptors are handed over, 96 bytes out of the 192 of the final map.
  EXPECT_EQ(handed.map_size, 2u * 48);
  EXPECT_EQ(handed.descriptor_size, 48u);
  EXPECT_EQ(handed.descriptor_version, 1u);
  EXPECT_EQ(final_map.read(handed.descriptors.data(), 0).VirtualStart, 0x20000000u);
  EXPECT_EQ(final_map.read(handed.descriptors.data(), 1).PhysicalStart, 0x3e000000u);
  // The tree, the final map and the runtime map pass to the kernel.
  EXPECT_EQ(firmware.pool.live_count(), 2u);
}

// The runtime regions get their physical address as the virtual one, and the firmware is never
// told of a mapping.
TEST_F(BuildTreeAndExitTest, NovamapLeavesThePhysicalAddressesAndSkipsTheVirtualMap) {
  flag_novamap = true;
  ASSERT_EQ(run(), EFI_SUCCESS);
  EXPECT_TRUE(exit.virtual_maps().empty());
  MemoryMapBytes final_map = chosen_map();
  EXPECT_EQ(final_map.at(1).VirtualStart, 0x3f000000u);
  EXPECT_EQ(final_map.at(2).VirtualStart, 0x3e000000u);
}

// The addresses are the same as with novamap, but here the firmware does receive them through the
// virtual map call.
TEST_F(BuildTreeAndExitTest, FlatMappingHandsThePhysicalAddressesToTheVirtualMap) {
  flat_runtime_mapping = true;
  ASSERT_EQ(run(), EFI_SUCCESS);
  ASSERT_EQ(exit.virtual_maps().size(), 1u);
  const auto &handed = exit.virtual_maps()[0];
  ASSERT_EQ(handed.map_size, 2u * 40);
  MemoryMapBytes reader;
  EXPECT_EQ(reader.read(handed.descriptors.data(), 0).VirtualStart, 0x3f000000u);
  EXPECT_EQ(reader.read(handed.descriptors.data(), 1).VirtualStart, 0x3e000000u);
}

// Only the runtime descriptors lose their virtual address; the others keep
// the one the firmware reported, here never 0.
TEST_F(BuildTreeAndExitTest, RefusedVirtualMapClearsEveryRuntimeVirtualAddress) {
  // A further region without the runtime attribute, to show that clearing goes by attribute.
  firmware.memory_map.add(EfiLoaderData, 0x50000000, 16);
  for (EFI_MEMORY_DESCRIPTOR &d : firmware.memory_map.descriptors)
    d.VirtualStart = d.PhysicalStart + 0x1000;
  // By now boot services are gone and there is no way back, so the refusal must not turn into a
  // failure of the whole step.
  exit.virtual_map_plan.fail_call(0, EFI_UNSUPPORTED);
  ASSERT_EQ(run(), EFI_SUCCESS);
  MemoryMapBytes final_map = chosen_map();
  for (size_t i = 0; i < final_map.size() / final_map.descriptor_size(); ++i) {
    const EFI_MEMORY_DESCRIPTOR d = final_map.at(i);
    // For example, the runtime code at index 1 must read 0, while free memory at index 0 keeps
    // 0x40001000.
    EXPECT_EQ(d.VirtualStart, d.Attribute & RUNTIME ? 0 : d.PhysicalStart + 0x1000) << i;
  }
  EXPECT_EQ(console_text(), "EFI stub: Exiting boot services...\n");
}

// The first read comes before the progress message and the tree's pages. Its status is passed on
// unchanged, where the later failures below all become EFI_LOAD_ERROR.
TEST_F(BuildTreeAndExitTest, FirstMapFailureReturnsItsStatusWithNothingTaken) {
  firmware.memory_map.plan.fail_call(0, EFI_DEVICE_ERROR);
  EXPECT_EQ(run(), EFI_DEVICE_ERROR);
  EXPECT_EQ(console_text(), "EFI stub: ERROR: Unable to retrieve UEFI memory map.\n");
  EXPECT_EQ(tree_address, 0x5555u);
  EXPECT_EQ(firmware.pool.live_count(), 0u);
  EXPECT_EQ(firmware.pages.live_count(), 0u);
}

// The runtime map is already allocated when the pages are asked for, so it has to be given back.
TEST_F(BuildTreeAndExitTest, TreePagesRefusedReleasesTheRuntimeMap) {
  firmware.pages.allocate_plan.fail_call(0, EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(run(), EFI_LOAD_ERROR);
  EXPECT_EQ(console_text(),
            "EFI stub: Exiting boot services...\n"
            "EFI stub: ERROR: Unable to allocate memory for new device tree.\n");
  EXPECT_EQ(firmware.pool.live_count(), 0u);
  EXPECT_FALSE(exit.exited());
}

TEST_F(BuildTreeAndExitTest, TruncatedSourceReleasesTreeAndRuntimeMap) {
  std::vector<UINT8> source(0x1000);
  // The header now states 0x1000 bytes, while the call below admits to only 0x100.
  ASSERT_EQ(fdt_create_empty_tree(source.data(), 0x1000), 0);
  const std::vector<UINT8> original = source;
  EXPECT_EQ(run(source.data(), 0x100), EFI_LOAD_ERROR);
  EXPECT_EQ(console_text(),
            "EFI stub: Exiting boot services...\n"
            "EFI stub: ERROR: Truncated device tree! foo!\n"
            "EFI stub: ERROR: Unable to construct new device tree.\n");
  EXPECT_EQ(firmware.pool.live_count(), 0u);
  EXPECT_EQ(firmware.pages.live_count(), 0u);
  // The variable names the released pages; the source is untouched.
  EXPECT_EQ(firmware.pages.frees().at(0).address, tree_address);
  EXPECT_EQ(firmware.pages.frees().at(0).pages, 512u);
  EXPECT_EQ(source, original);
  EXPECT_FALSE(exit.exited());
}

TEST_F(BuildTreeAndExitTest, FailedExitReleasesTreeAndRuntimeMap) {
  // Every attempt is refused as if the key were stale, although the map never changes, so the loop
  // uses up both of its attempts.
  exit.exit_plan.fail_from(0, EFI_INVALID_PARAMETER);
  EXPECT_EQ(run(), EFI_LOAD_ERROR);
  EXPECT_EQ(console_text(),
            "EFI stub: Exiting boot services...\n"
            "EFI stub: ERROR: Exit boot services failed.\n");
  EXPECT_EQ(exit.exits().size(), 2u);
  EXPECT_EQ(firmware.pages.live_count(), 0u);
  // Only the final map's buffer stays: the exit step frees nothing after a
  // stale key.
  EXPECT_EQ(firmware.pool.live_count(), 1u);
  EXPECT_TRUE(exit.virtual_maps().empty());
}

TEST_F(BuildTreeAndExitTest, FinalMapReadFailureReleasesEverything) {
  // Read 0 is the first copy, read 1 the final map's.
  firmware.memory_map.plan.fail_call(1, EFI_DEVICE_ERROR);
  EXPECT_EQ(run(), EFI_LOAD_ERROR);
  EXPECT_EQ(console_text(),
            "EFI stub: Exiting boot services...\n"
            "EFI stub: ERROR: Exit boot services failed.\n");
  // No exit was attempted, so the final map's buffer is not kept either, unlike after a refused
  // exit.
  EXPECT_EQ(firmware.pool.live_count(), 0u);
  EXPECT_EQ(firmware.pages.live_count(), 0u);
}

}  // namespace
