// The initial RAM disk from the initrd device path.
#include <gtest/gtest.h>

#include <vector>

#include "tests/efi_double/firmware_fixture.h"
#include "tests/efi_double/handle_database_double.h"
#include "tests/efi_double/load_file2_double.h"
#include "uefi/features/initrd.h"

namespace {

using efi_double::FirmwareTest;
using efi_double::HandleDatabaseDouble;
using efi_double::LoadFile2Double;

// Start value of both outputs. It differs from 0, so "left alone" and "written as no RAM disk" can
// be told apart.
constexpr UINT32 UNTOUCHED = 0xdeadbeef;
// High enough for the host memory behind the double's pages.
constexpr UINT32 HARD_LIMIT = 0xfffffffe;
const char *const LOADED_MESSAGE =
    "EFI stub: Loaded initrd from VELTO_EFI_INITRD_MEDIA_GUID device path\r\n";

// The vendor-media node of the initrd device path, as a provider installs it.
const std::vector<UINT8> INITRD_NODE = {0x04, 0x03, 0x14, 0x00, 0x27, 0xe4, 0x68, 0x55, 0xfc, 0x68,
                                        0x3d, 0x4f, 0xac, 0x74, 0xca, 0x55, 0x52, 0x31, 0xcc, 0x68};

// Neighbouring bytes differ by 7, and as 7 is odd the pattern repeats only after 256 bytes. Data
// shifted by less than that would therefore not compare equal.
std::vector<UINT8> ram_disk(size_t size) {
  std::vector<UINT8> data(size);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<UINT8>(i * 7 + 3);
  return data;
}

class InitrdTest : public FirmwareTest {
 protected:
  // A boot loader that serves `provider` on the initrd device path.
  void offer(LoadFile2Double &provider) {
    // A provider is found in two steps, first the handle by its device path, then the protocol on
    // that handle, so the handle needs both.
    EFI_HANDLE handle = handles.new_handle();
    handles.install(handle, EFI_LOAD_FILE2_PROTOCOL_GUID, provider.protocol());
    handles.set_device_path(handle, INITRD_NODE);
  }

  // The soft limit lies above the hard limit, so the hard limit is the one that counts and a
  // single page request is enough.
  EFI_STATUS load() { return load_initrd(nullptr, &addr, &size, 0xffffffff, HARD_LIMIT); }

  HandleDatabaseDouble handles{firmware};
  UINT32 addr = UNTOUCHED;
  UINT32 size = UNTOUCHED;
};

TEST_F(InitrdTest, LoadsTheRamDiskBelowTheHardLimit) {
  LoadFile2Double provider(firmware, ram_disk(10000));
  offer(provider);
  ASSERT_EQ(load(), EFI_SUCCESS);
  // Has to hold before the bytes are read, since `size` sets how far the read below goes.
  ASSERT_EQ(size, 10000u);
  const UINT8 *start = reinterpret_cast<const UINT8 *>(static_cast<uintptr_t>(addr));
  EXPECT_EQ(std::vector<UINT8>(start, start + size), ram_disk(10000));
  ASSERT_EQ(firmware.pages.requests().size(), 1u);
  // 10000 bytes do not fit into two pages of 4096 (8192), so three are taken.
  EXPECT_EQ(firmware.pages.requests()[0].pages, 3u);
  // The limit is lowered to the end of a whole page: 0xfffffffe falls short of the end of the last
  // page, and the page before it ends at 0xffffefff.
  EXPECT_EQ(firmware.pages.requests()[0].address_in, 0xffffefffu);
  // Both calls get the remaining path (the end node only) and no boot policy.
  ASSERT_EQ(provider.calls().size(), 2u);
  for (const LoadFile2Double::Call &call : provider.calls()) {
    EXPECT_TRUE(call.remaining_path.empty());
    EXPECT_EQ(call.boot_policy, EFI_FALSE);
  }
  // The first call, without a buffer, only asks for the size; the second passes the 10000 bytes
  // learnt from it.
  EXPECT_FALSE(provider.calls()[0].has_buffer);
  EXPECT_EQ(provider.calls()[0].buffer_size, 0u);
  EXPECT_EQ(provider.calls()[1].buffer_size, 10000u);
  EXPECT_EQ(firmware.console.utf8(), LOADED_MESSAGE);
}

TEST_F(InitrdTest, AShortTransferGivesTheSmallerSizeAndKeepsThePages) {
  LoadFile2Double provider(firmware, ram_disk(9000));
  // The provider announces 9000 bytes but hands over 100. The size reported is that of the second
  // call, while the pages stay as taken for the first answer.
  provider.deliver = 100;
  offer(provider);
  ASSERT_EQ(load(), EFI_SUCCESS);
  EXPECT_EQ(size, 100u);
  EXPECT_EQ(firmware.pages.requests()[0].pages, 3u);
  // This counts allocations, not pages: the three pages are one block, which now belongs to the
  // caller.
  EXPECT_EQ(firmware.pages.live_count(), 1u);
}

TEST_F(InitrdTest, NullOutputsAreRejected) {
  EXPECT_EQ(load_initrd(nullptr, nullptr, &size, 0, HARD_LIMIT), EFI_INVALID_PARAMETER);
  EXPECT_EQ(load_initrd(nullptr, &addr, nullptr, 0, HARD_LIMIT), EFI_INVALID_PARAMETER);
  // A null address is refused before the other output is written.
  EXPECT_EQ(size, UNTOUCHED);
}

// A missing RAM disk is a normal start, not an error: success with both outputs 0, and no message
// that something was loaded.
TEST_F(InitrdTest, NoProviderMeansNoRamDisk) {
  EXPECT_EQ(load(), EFI_SUCCESS);
  EXPECT_EQ(addr, 0u);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(firmware.console.utf8(), "");
}

// Every outcome but success: outputs as the outcome has them, no pages
// held, no message.
struct Outcome {
  const char *name;
  // Gets all the doubles, so that one table can break any step; a captureless lambda could not
  // reach them otherwise.
  void (*arrange)(InitrdTest &, efi_double::Firmware &, HandleDatabaseDouble &, LoadFile2Double &);
  EFI_STATUS status;
  bool zeroed;  // outputs written as (0, 0); else untouched
};

class InitrdOutcomeTest : public InitrdTest, public ::testing::WithParamInterface<Outcome> {};

// Failures print nothing here; the status is all the caller gets.
TEST_P(InitrdOutcomeTest, ReportsNothingAndHoldsNothing) {
  const Outcome &o = GetParam();
  LoadFile2Double provider(firmware, ram_disk(5000));
  offer(provider);
  // Runs after offer(), so each case breaks one step of a set-up that would otherwise load 5000
  // bytes.
  o.arrange(*this, firmware, handles, provider);
  EXPECT_EQ(load(), o.status);
  EXPECT_EQ(addr, o.zeroed ? 0u : UNTOUCHED);
  EXPECT_EQ(size, o.zeroed ? 0u : UNTOUCHED);
  EXPECT_EQ(firmware.pages.live_count(), 0u);
  EXPECT_EQ(firmware.console.utf8(), "");
}

// EFI_NOT_FOUND from the path lookup, the protocol lookup or the page allocation means "no RAM
// disk": success and zeroed outputs. Other errors of those three services are passed on unchanged
// with the outputs left alone. Whatever goes wrong in the provider's own two calls becomes
// EFI_LOAD_ERROR.
INSTANTIATE_TEST_SUITE_P(
    Failures, InitrdOutcomeTest,
    ::testing::Values(
        Outcome{"locate_not_found",
                [](InitrdTest &, efi_double::Firmware &, HandleDatabaseDouble &h, LoadFile2Double &) {
                  h.locate_device_path_plan.fail_call(0, EFI_NOT_FOUND);
                },
                EFI_SUCCESS, true},
        Outcome{"locate_fails",
                [](InitrdTest &, efi_double::Firmware &, HandleDatabaseDouble &h, LoadFile2Double &) {
                  h.locate_device_path_plan.fail_call(0, EFI_DEVICE_ERROR);
                },
                EFI_DEVICE_ERROR, false},
        Outcome{"handle_protocol_not_found",
                [](InitrdTest &, efi_double::Firmware &, HandleDatabaseDouble &h, LoadFile2Double &) {
                  h.handle_protocol_plan.fail_call(0, EFI_NOT_FOUND);
                },
                EFI_SUCCESS, true},
        Outcome{"handle_protocol_fails",
                [](InitrdTest &, efi_double::Firmware &, HandleDatabaseDouble &h, LoadFile2Double &) {
                  h.handle_protocol_plan.fail_call(0, EFI_UNSUPPORTED);
                },
                EFI_UNSUPPORTED, false},
        Outcome{"size_query_succeeds",
                [](InitrdTest &, efi_double::Firmware &, HandleDatabaseDouble &, LoadFile2Double &p) {
                  // The size query passes no buffer, so the one good answer is
                  // EFI_BUFFER_TOO_SMALL. A success would leave no size to rely on and is refused
                  // like an error.
                  p.size_query_answer = EFI_SUCCESS;
                },
                EFI_LOAD_ERROR, false},
        Outcome{"size_query_fails",
                [](InitrdTest &, efi_double::Firmware &, HandleDatabaseDouble &, LoadFile2Double &p) {
                  p.size_query_answer = EFI_DEVICE_ERROR;
                },
                EFI_LOAD_ERROR, false},
        Outcome{"no_pages_not_found",
                [](InitrdTest &, efi_double::Firmware &f, HandleDatabaseDouble &, LoadFile2Double &) {
                  // The provider exists here, yet this status still counts as having no RAM disk.
                  f.pages.allocate_plan.fail_call(0, EFI_NOT_FOUND);
                },
                EFI_SUCCESS, true},
        Outcome{"no_pages_out_of_resources",
                [](InitrdTest &, efi_double::Firmware &f, HandleDatabaseDouble &, LoadFile2Double &) {
                  f.pages.allocate_plan.fail_call(0, EFI_OUT_OF_RESOURCES);
                },
                EFI_OUT_OF_RESOURCES, false},
        Outcome{"load_fails",
                [](InitrdTest &, efi_double::Firmware &, HandleDatabaseDouble &, LoadFile2Double &p) {
                  // Fails the second call, when the pages are already held; they must be gone
                  // again by the time load() returns.
                  p.load_answer = EFI_DEVICE_ERROR;
                },
                EFI_LOAD_ERROR, false}),
    [](const ::testing::TestParamInfo<Outcome> &info) { return std::string(info.param.name); });

TEST_F(InitrdTest, AFailedLoadFreesThePagesItTook) {
  LoadFile2Double provider(firmware, ram_disk(5000));
  provider.load_answer = EFI_DEVICE_ERROR;
  offer(provider);
  EXPECT_EQ(load(), EFI_LOAD_ERROR);
  ASSERT_EQ(firmware.pages.frees().size(), 1u);
  // 5000 bytes took two pages, and FreePages needs that same count; a smaller one would leave a
  // page behind.
  EXPECT_EQ(firmware.pages.frees()[0].pages, 2u);
}

}  // namespace
