// Loading of the "dtb=" files named in the load options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/efi_double/file_system_double.h"
#include "tests/efi_double/firmware_fixture.h"
#include "tests/efi_double/handle_database_double.h"
#include "uefi/efi/loaded_image.h"
#include "uefi/features/dtb_files.h"

namespace {

using efi_double::FileSystemDouble;
using efi_double::FirmwareTest;
using efi_double::HandleDatabaseDouble;

// Put into both outputs before a load, to tell "not written" from the 0 that a successful load
// without data writes.
constexpr UINT32 UNTOUCHED = 0xdeadbeef;
constexpr UINT32 NO_LIMIT = 0xffffffffu;

// Consecutive values from `first`, wrapping after 255: bytes(300, 0) ends in 43. A misplaced or
// repeated piece of a file therefore shows up in a comparison.
std::vector<UINT8> bytes(size_t size, UINT8 first) {
  std::vector<UINT8> data(size);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<UINT8>(first + i);
  return data;
}

class DtbFilesTest : public FirmwareTest {
 protected:
  DtbFilesTest() {
    handles.install(device, EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, volume.protocol());
    image.DeviceHandle = device;
  }

  // The text is kept in the `options` member so that the pointer in `image` stays valid after the
  // call. LoadOptionsSize counts bytes, two per unit, without a terminating zero; an empty text
  // becomes a null pointer with size 0.
  EFI_STATUS load(const std::u16string &text, UINT32 soft = NO_LIMIT, UINT32 hard = NO_LIMIT) {
    options = text;
    image.LoadOptions = options.empty() ? nullptr : &options[0];
    image.LoadOptionsSize = static_cast<UINT32>(options.size() * 2);
    return load_cmdline_files(&image, u"dtb=", 8, soft, hard, &addr, &size);
  }

  // Reads the result through its 32-bit address, so it may be called only after a successful load:
  // UNTOUCHED would be taken for a real address.
  std::vector<UINT8> loaded() const {
    const UINT8 *start = reinterpret_cast<const UINT8 *>(static_cast<uintptr_t>(addr));
    return std::vector<UINT8>(start, start + size);
  }

  // After any failure: outputs untouched, nothing held, nothing left open.
  void expect_released() {
    EXPECT_EQ(addr, UNTOUCHED);
    EXPECT_EQ(size, UNTOUCHED);
    // The count covers the whole test, so pages kept from an earlier successful load would make
    // this fail.
    EXPECT_EQ(firmware.pages.live_count(), 0u);
    EXPECT_EQ(volume.open_handles(), 0u);
  }

  // Declaration order matters here: `device` is initialised by a call on `handles`.
  HandleDatabaseDouble handles{firmware};
  FileSystemDouble volume{firmware};
  EFI_HANDLE device = handles.new_handle();
  EFI_LOADED_IMAGE_PROTOCOL image{};
  std::u16string options;
  UINT32 addr = UNTOUCHED;
  UINT32 size = UNTOUCHED;
};

TEST_F(DtbFilesTest, NullOutputIsRejectedBeforeAnythingElse) {
  options = u"dtb=a";
  image.LoadOptions = &options[0];
  image.LoadOptionsSize = 10;
  EXPECT_EQ(load_cmdline_files(&image, u"dtb=", 8, NO_LIMIT, NO_LIMIT, nullptr, &size),
            EFI_INVALID_PARAMETER);
  EXPECT_EQ(load_cmdline_files(&image, u"dtb=", 8, NO_LIMIT, NO_LIMIT, &addr, nullptr),
            EFI_INVALID_PARAMETER);
  // The options do name a file, so an untouched volume shows that the outputs are checked first.
  EXPECT_EQ(volume.volume_opens(), 0u);
  EXPECT_EQ(size, UNTOUCHED);
}

TEST_F(DtbFilesTest, WithoutItemNothingIsOpenedAndTheResultIsEmpty) {
  // In the last text the prefix ends the options with nothing behind it, which does not count as
  // an item. "dtb= quiet" in NamesAreBuiltTheFirmwareWay does count, with an empty name.
  for (const std::u16string text :
       {std::u16string(), std::u16string(u"quiet noinitrd"), std::u16string(u"initrd=dtb=")}) {
    // Reset in each round, so that the zeros come from this load and not from the one before.
    addr = size = UNTOUCHED;
    ASSERT_EQ(load(text), EFI_SUCCESS);
    EXPECT_EQ(addr, 0u);
    EXPECT_EQ(size, 0u);
  }
  EXPECT_EQ(volume.volume_opens(), 0u);
  EXPECT_EQ(firmware.console.utf8(), "");
}

TEST_F(DtbFilesTest, AnOddLastByteOfTheOptionsIsIgnored) {
  volume.files[u"a"] = bytes(3, 1);
  options = u"dtb=a";
  image.LoadOptions = &options[0];
  // Nine bytes hold four whole units, "dtb=", which leaves the prefix at the very end and so no
  // item.
  image.LoadOptionsSize = 9;  // the 'a' is cut in half
  ASSERT_EQ(load_cmdline_files(&image, u"dtb=", 8, NO_LIMIT, NO_LIMIT, &addr, &size), EFI_SUCCESS);
  EXPECT_EQ(size, 0u);
  EXPECT_TRUE(volume.opened().empty());
}

// Leading slashes of either kind are dropped, later ones become backslashes, and a space, newline
// or zero ends the name. The prefix also matches inside a word, as in "xdtb=a". The last two texts
// are built with a length because they contain a zero, which ends a name but not the search.
TEST_F(DtbFilesTest, NamesAreBuiltTheFirmwareWay) {
  struct Case {
    std::u16string options;
    std::u16string name;
  } cases[] = {
      {u"dtb=/boot/a.dtb", u"boot\\a.dtb"},
      {u"dtb=\\/\\x/y\\z", u"x\\y\\z"},
      {u"xdtb=a", u"a"},
      {u"console=ttyS0 dtb=tree.dtb quiet", u"tree.dtb"},
      {u"dtb=b\nquiet", u"b"},
      {u"dtb= quiet", u""},
      {std::u16string(u"dtb=c\0dtb", 9), u"c"},
      {std::u16string(u"nothing\0dtb=d", 13), u"d"},
  };
  for (const Case &c : cases) volume.files[c.name] = bytes(4, 7);
  for (const Case &c : cases) {
    ASSERT_EQ(load(c.options), EFI_SUCCESS);
    EXPECT_EQ(volume.opened().back(), c.name);
    EXPECT_EQ(size, 4u);
  }
  // One open per case: the "dtb" left over behind the zero, lacking its "=", opens nothing.
  EXPECT_EQ(volume.opened().size(), std::size(cases));
  EXPECT_EQ(volume.open_handles(), 0u);
}

TEST_F(DtbFilesTest, ItemsBackToBackLoadInOrderThroughOneVolume) {
  volume.files[u"a.dtb"] = bytes(100, 0);
  volume.files[u"b.dtb"] = bytes(50, 200);
  volume.files[u"c"] = bytes(7, 9);
  ASSERT_EQ(load(u"dtb=a.dtb dtb=b.dtb\ndtb=c"), EFI_SUCCESS);
  std::vector<UINT8> expected = bytes(100, 0);
  for (const auto *name : {u"b.dtb", u"c"}) {
    const std::vector<UINT8> &more = volume.files[name];
    expected.insert(expected.end(), more.begin(), more.end());
  }
  EXPECT_EQ(loaded(), expected);
  EXPECT_EQ(volume.volume_opens(), 1u);
  EXPECT_EQ(volume.open_handles(), 0u);
  // 100 + 50 + 7 bytes fit into one page, so the first file's buffer serves all three.
  EXPECT_EQ(firmware.pages.live_count(), 1u);
}

// The name is cut after 255 units and the search resumes at the very next one, without needing a
// space. The "dtb=tail" glued to the long name is thus a second item, and the sizes add up to 5 +
// 3 = 8.
TEST_F(DtbFilesTest, ANameStopsAt255UnitsAndTheSearchGoesOnInsideIt) {
  const std::u16string long_name(255, u'n');
  volume.files[long_name] = bytes(5, 1);
  volume.files[u"tail"] = bytes(3, 50);
  ASSERT_EQ(load(u"dtb=" + long_name + u"dtb=tail"), EFI_SUCCESS);
  ASSERT_EQ(volume.opened().size(), 2u);
  EXPECT_EQ(volume.opened()[0], long_name);
  EXPECT_EQ(volume.opened()[1], u"tail");
  EXPECT_EQ(size, 8u);
}

// 3000 + 1000 bytes stay within one 4096-byte page, so the second file needs no request. 4096 + 1
// bytes do not: the second load asks for one page, then for two, moves the first file over and
// frees the old page.
TEST_F(DtbFilesTest, TheLoadBufferGrowsByPagesOnlyWhenItMust) {
  volume.files[u"a"] = bytes(3000, 0);
  volume.files[u"b"] = bytes(1000, 3);
  ASSERT_EQ(load(u"dtb=a dtb=b"), EFI_SUCCESS);
  EXPECT_EQ(firmware.pages.requests().size(), 1u);
  EXPECT_EQ(firmware.pages.requests()[0].pages, 1u);
  EXPECT_EQ(size, 4000u);

  volume.files[u"c"] = bytes(4096, 0);
  volume.files[u"d"] = bytes(1, 0x77);
  const size_t before = firmware.pages.requests().size();
  ASSERT_EQ(load(u"dtb=c dtb=d"), EFI_SUCCESS);
  ASSERT_EQ(firmware.pages.requests().size(), before + 2);
  EXPECT_EQ(firmware.pages.requests().back().pages, 2u);
  ASSERT_FALSE(firmware.pages.frees().empty());
  EXPECT_EQ(firmware.pages.frees().back().pages, 1u);
  // The page given back must be the outgrown one, not the buffer that is returned.
  EXPECT_NE(firmware.pages.frees().back().address, addr);
  std::vector<UINT8> expected = bytes(4096, 0);
  expected.push_back(0x77);
  EXPECT_EQ(loaded(), expected);
}

// A total of zero bytes is a success with address 0, and both files are still opened.
TEST_F(DtbFilesTest, EmptyFilesAreOpenedButTakeNoPages) {
  volume.files[u"e"] = {};
  ASSERT_EQ(load(u"dtb=e dtb=e"), EFI_SUCCESS);
  EXPECT_EQ(addr, 0u);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(volume.opened().size(), 2u);
  EXPECT_TRUE(firmware.pages.requests().empty());
  EXPECT_TRUE(volume.read_requests().empty());
}

TEST_F(DtbFilesTest, EveryReadAsksForAllThatRemains) {
  volume.files[u"a"] = bytes(300, 0);
  // The first two reads deliver 100 bytes each, leaving 200 and then 100 to ask for; a short read
  // is continued, not taken as the end of the file.
  volume.read_limits = {100, 100};
  ASSERT_EQ(load(u"dtb=a"), EFI_SUCCESS);
  EXPECT_EQ(volume.read_requests(), (std::vector<UINTN>{300, 200, 100}));
  EXPECT_EQ(loaded(), bytes(300, 0));
}

TEST_F(DtbFilesTest, TheHardLimitIsTriedOnlyWhenNothingFitsBelowTheSoftOne) {
  volume.files[u"a"] = bytes(10, 0);
  // Calls are counted from 0, so this fails the attempt below the soft limit and lets the second
  // one through.
  firmware.pages.allocate_plan.fail_call(0, EFI_OUT_OF_RESOURCES);
  ASSERT_EQ(load(u"dtb=a", 0x7fffffff, NO_LIMIT), EFI_SUCCESS);
  ASSERT_EQ(firmware.pages.requests().size(), 2u);
  EXPECT_EQ(firmware.pages.requests()[0].address_in, 0x7fffffffu);
  EXPECT_EQ(firmware.pages.requests()[1].address_in, 0xffffffffu);
  EXPECT_EQ(size, 10u);
}

// Only EFI_OUT_OF_RESOURCES leads to a second attempt, and only if the hard limit differs from the
// soft one.
TEST_F(DtbFilesTest, OtherAllocationFailuresAndEqualLimitsMakeOneAttempt) {
  volume.files[u"a"] = bytes(10, 0);
  firmware.pages.allocate_plan.fail_call(0, EFI_NOT_FOUND);
  EXPECT_EQ(load(u"dtb=a", 0x7fffffff, NO_LIMIT), EFI_NOT_FOUND);
  EXPECT_EQ(firmware.pages.requests().size(), 1u);
  expect_released();

  // The count runs on across loads: the first load made call 0, so the only attempt of this one is
  // call 1.
  firmware.pages.allocate_plan.fail_call(1, EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(load(u"dtb=a", 0x7fffffff, 0x7fffffff), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(firmware.pages.requests().size(), 2u);
  EXPECT_EQ(firmware.pages.requests()[1].address_in, 0x7fffffffu);
}

TEST_F(DtbFilesTest, AVolumeThatCannotBeReachedEndsTheLoadingAtTheFirstItem) {
  // A new handle on which no file system protocol was installed.
  image.DeviceHandle = handles.new_handle();
  EXPECT_EQ(load(u"dtb=a"), EFI_UNSUPPORTED);
  EXPECT_EQ(firmware.console.utf8(), "EFI stub: ERROR: Failed to handle fs_proto\r\n");
  expect_released();
}

TEST_F(DtbFilesTest, AVolumeThatDoesNotOpenEndsTheLoading) {
  volume.open_volume_plan.fail_call(0, EFI_MEDIA_CHANGED);
  EXPECT_EQ(load(u"dtb=a"), EFI_MEDIA_CHANGED);
  EXPECT_EQ(firmware.console.utf8(), "EFI stub: ERROR: Failed to open volume\r\n");
  EXPECT_TRUE(volume.opened().empty());
  expect_released();
}

TEST_F(DtbFilesTest, AMissingFirstFileClosesTheVolumeAndFreesNothing) {
  EXPECT_EQ(load(u"dtb=/absent.dtb quiet"), EFI_NOT_FOUND);
  // The message shows the name as it was built, without the leading slash.
  EXPECT_EQ(firmware.console.utf8(), "EFI stub: ERROR: Failed to open file: absent.dtb\r\n");
  EXPECT_TRUE(firmware.pages.frees().empty());
  expect_released();
}

// A folder is refused by name before anything is read or allocated for it,
// whether it holds files (a size of its own) or not; a file loaded before it
// is given back.
TEST_F(DtbFilesTest, AFolderIsRefusedByNameBeforeAnythingIsRead) {
  struct Case {
    const char16_t *options;
    const char *message;
    size_t files_before;  // loaded, and then given back: one read, one free each
  } cases[] = {
      {u"dtb=trees", "EFI stub: ERROR: trees is a folder, not a file\r\n", 0},
      {u"dtb=/boot/empty quiet", "EFI stub: ERROR: boot\\empty is a folder, not a file\r\n", 0},
      {u"dtb=first dtb=trees", "EFI stub: ERROR: trees is a folder, not a file\r\n", 1},
  };
  volume.folders[u"trees"] = 4096;
  // Size 0 matters: judged by size alone, this folder would pass for an empty file, which loads
  // successfully.
  volume.folders[u"boot\\empty"] = 0;
  volume.files[u"first"] = bytes(100, 0);
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.message));
    firmware.console.clear();
    // The recorded lists grow from case to case, so each round compares against its own starting
    // counts.
    const size_t reads = volume.read_requests().size();
    const size_t frees = firmware.pages.frees().size();
    EXPECT_EQ(load(c.options), EFI_INVALID_PARAMETER);
    EXPECT_EQ(firmware.console.utf8(), c.message);
    expect_released();
    EXPECT_EQ(firmware.pages.frees().size() - frees, c.files_before);
    EXPECT_EQ(volume.read_requests().size() - reads, c.files_before);
  }
}

// A failure while the second file is loaded: its one message, the first
// file's pages and every handle released, the failing status.
struct FailureCase {
  const char *name;
  // A plain function pointer, so the lambdas that fill it cannot capture; what they change comes
  // in through the parameters.
  void (*arrange)(efi_double::Firmware &, FileSystemDouble &);
  EFI_STATUS status;
  const char *message;
  UINTN pages_freed_last;  // the page count of the last FreePages call
};

class DtbFilesFailureTest : public DtbFilesTest,
                            public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DtbFilesFailureTest, ReportsReleasesAndReturnsTheStatus) {
  const FailureCase &c = GetParam();
  // Exactly one full page, so the ten bytes of the second file force a new buffer of two pages.
  volume.files[u"first"] = bytes(4096, 0);
  volume.files[u"sub\\second"] = bytes(10, 0);
  c.arrange(firmware, volume);
  EXPECT_EQ(load(u"dtb=first dtb=/sub/second"), c.status);
  EXPECT_EQ(firmware.console.utf8(), c.message);
  expect_released();
  ASSERT_FALSE(firmware.pages.frees().empty());
  // This tells how far the load got: 1 page if it failed before the buffer grew, 2 if afterwards,
  // when the first page had already been given back.
  EXPECT_EQ(firmware.pages.frees().back().pages, c.pages_freed_last);
}

// Call 1 of each plan belongs to the second file, since the first one uses up call 0. In
// "read_of_nothing" the first read delivers the whole first file and the second succeeds with 0
// bytes; that has to end in an error, as asking again would make no progress.
INSTANTIATE_TEST_SUITE_P(
    SecondFile, DtbFilesFailureTest,
    ::testing::Values(
        FailureCase{"open",
                    [](efi_double::Firmware &, FileSystemDouble &v) { v.files.erase(u"sub\\second"); },
                    EFI_NOT_FOUND, "EFI stub: ERROR: Failed to open file: sub\\second\r\n", 1},
        FailureCase{"get_info",
                    [](efi_double::Firmware &, FileSystemDouble &v) {
                      v.get_info_plan.fail_call(1, EFI_DEVICE_ERROR);
                    },
                    EFI_DEVICE_ERROR, "EFI stub: ERROR: Failed to get file info\r\n", 1},
        FailureCase{"allocation",
                    [](efi_double::Firmware &f, FileSystemDouble &) {
                      // One failed call is enough because load passes equal limits by default;
                      // with different ones the attempt at the hard limit would follow.
                      f.pages.allocate_plan.fail_call(1, EFI_OUT_OF_RESOURCES);
                    },
                    EFI_OUT_OF_RESOURCES,
                    "EFI stub: ERROR: Failed to allocate memory for files\r\n", 1},
        FailureCase{"read",
                    [](efi_double::Firmware &, FileSystemDouble &v) {
                      v.read_plan.fail_call(1, EFI_DEVICE_ERROR);
                    },
                    EFI_DEVICE_ERROR, "EFI stub: ERROR: Failed to read file\r\n", 2},
        FailureCase{"read_of_nothing",
                    [](efi_double::Firmware &, FileSystemDouble &v) { v.read_limits = {4096, 0}; },
                    EFI_LOAD_ERROR, "EFI stub: ERROR: Failed to read file\r\n", 2}),
    [](const ::testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

}  // namespace
