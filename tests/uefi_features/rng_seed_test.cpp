// The RNG seed table: fresh bytes, an earlier loader's seed carried over,
// and every failure row.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/efi_double/firmware_fixture.h"
#include "tests/efi_double/handle_database_double.h"
#include "tests/efi_double/rng_double.h"
#include "uefi/features/rng_seed.h"

namespace {

using efi_double::FirmwareTest;
using efi_double::RngDouble;

// Has no line end, unlike the two messages below. It is expected straight after one of them, and
// only when an earlier table exists.
const char *const RETAINING = "EFI stub: WARNING: Retaining bootloader-supplied seed only";
const char *const NO_SEED = "EFI stub: WARNING: Failed to obtain seed from EFI_RNG_PROTOCOL\r\n";
const char *const NO_MEMORY = "EFI stub: WARNING: Failed to allocate memory for RNG seed.\r\n";

class RngSeedTest : public FirmwareTest {
 protected:
  RngSeedTest() {
    EFI_HANDLE handle = handles.new_handle();
    handles.install(handle, EFI_RNG_PROTOCOL_GUID, rng.protocol());
  }

  // An earlier loader's table in pool memory, `size` seed bytes of 0xe0...
  UINT8 *earlier_table(UINT32 size) {
    // The layout is a 4-byte size followed by the seed, so the block takes 4 + size bytes.
    VOID *table = nullptr;
    firmware.boot_services.AllocatePool(EfiACPIReclaimMemory, 4 + size, &table);
    UINT8 *bytes = static_cast<UINT8 *>(table);
    memcpy(bytes, &size, 4);
    // The bytes start at 0xe0 and wrap after 0xff, while the generator double starts at 0x10, so
    // carried and fresh bytes can be told apart.
    for (UINT32 i = 0; i < size; ++i) bytes[4 + i] = static_cast<UINT8>(0xe0 + i);
    // Goes straight into the list and is not recorded as an install, so the install counts and
    // planned failures apply to the code under test alone.
    firmware.config_tables.add(VELTO_EFI_RANDOM_SEED_TABLE_GUID, table);
    return bytes;
  }

  // Null when no table is installed; installed_size() must not be called then, as it reads through
  // this pointer.
  const UINT8 *installed() const {
    return static_cast<const UINT8 *>(firmware.config_tables.find(VELTO_EFI_RANDOM_SEED_TABLE_GUID));
  }
  UINT32 installed_size() const {
    UINT32 size;
    memcpy(&size, installed(), 4);
    return size;
  }

  efi_double::HandleDatabaseDouble handles{firmware};
  RngDouble rng{firmware};
};

// The run of 32 consecutive values that the generator double hands out, starting from `first`.
std::vector<UINT8> fresh_bytes(UINT8 first) {
  std::vector<UINT8> bytes(32);
  for (UINT8 i = 0; i < 32; ++i) bytes[i] = static_cast<UINT8>(first + i);
  return bytes;
}

TEST_F(RngSeedTest, WithoutEarlierTableTheSeedIs32FreshBytes) {
  ASSERT_EQ(install_rng_seed(), EFI_SUCCESS);
  ASSERT_EQ(installed_size(), 32u);
  EXPECT_EQ(std::vector<UINT8>(installed() + 4, installed() + 36), fresh_bytes(0x10));
  // 4 bytes of size and 32 of seed.
  EXPECT_EQ(firmware.pool.allocation(installed()).size, 36u);
  EXPECT_EQ(firmware.pool.allocation(installed()).type, EfiACPIReclaimMemory);
  ASSERT_EQ(rng.calls().size(), 1u);
  // The raw algorithm is asked for first, and when it delivers no second call follows.
  EXPECT_TRUE(rng.calls()[0].raw);
  EXPECT_EQ(rng.calls()[0].length, 32u);
  EXPECT_EQ(firmware.console.utf8(), "");
}

TEST_F(RngSeedTest, EarlierSeedsUpTo512BytesAreCarriedAndTheirTableWipedAndFreed) {
  // 512 is the largest size still carried. The new table then holds 32 + 512 = 544 seed bytes in a
  // block of 548.
  for (UINT32 size : {16u, 512u}) {
    SCOPED_TRACE(size);
    UINT8 *earlier = earlier_table(size);
    // Copied now, because a successful run wipes and frees the earlier table.
    std::vector<UINT8> earlier_seed(earlier + 4, earlier + 4 + size);
    ASSERT_EQ(install_rng_seed(), EFI_SUCCESS);
    ASSERT_EQ(installed_size(), 32 + size);
    // The fresh bytes fill offsets 4 to 35, so the carried seed starts at 36.
    EXPECT_EQ(std::vector<UINT8>(installed() + 36, installed() + 36 + size), earlier_seed);
    EXPECT_FALSE(firmware.pool.is_live(earlier));
    EXPECT_EQ(firmware.pool.allocation(installed()).size, 36 + size);
    // Installing null removes the entry, so the next round does not find this round's result as
    // its earlier table.
    firmware.boot_services.InstallConfigurationTable(&VELTO_EFI_RANDOM_SEED_TABLE_GUID, nullptr);
  }
}

// FreePool that first keeps a copy of the 20 bytes of the block it frees.
std::vector<UINT8> freed_bytes;
// The real service, kept in a global because a firmware service is a plain function pointer with
// no place for context. It must be saved before the table entry is replaced, or peeking_free_pool
// would call itself.
EFI_STATUS(EFIAPI *pool_free)(VOID *) = nullptr;
EFI_STATUS EFIAPI peeking_free_pool(VOID *buffer) {
  const UINT8 *bytes = static_cast<const UINT8 *>(buffer);
  // Copies before the real free, since the block may not be read afterwards. The block must hold
  // at least 20 bytes, the 4 + 16 of the earlier table used here, and each free overwrites the
  // last copy.
  freed_bytes.assign(bytes, bytes + 20);
  return pool_free(buffer);
}

TEST_F(RngSeedTest, TheCarriedBytesAreZeroedBeforeTheEarlierTableIsFreed) {
  earlier_table(16);
  pool_free = firmware.boot_services.FreePool;
  firmware.boot_services.FreePool = peeking_free_pool;
  ASSERT_EQ(install_rng_seed(), EFI_SUCCESS);
  // Put back before the checks, so that later frees do not overwrite the copy.
  firmware.boot_services.FreePool = pool_free;
  ASSERT_EQ(freed_bytes.size(), 20u);
  EXPECT_EQ(freed_bytes[0], 16);  // the size field stays
  EXPECT_EQ(std::vector<UINT8>(freed_bytes.begin() + 4, freed_bytes.end()),
            std::vector<UINT8>(16, 0));
}

// A table that could not be installed holds fresh seed bytes: they must not
// be left behind in freed pool memory.
TEST_F(RngSeedTest, ATableThatFailsToInstallIsZeroedBeforeItIsFreed) {
  // The table is complete by the time it is installed, so this failure leaves a filled block to be
  // got rid of.
  firmware.config_tables.install_plan.fail_call(0, EFI_OUT_OF_RESOURCES);
  // The copy is a global and may still hold what the previous test left.
  freed_bytes.clear();
  pool_free = firmware.boot_services.FreePool;
  firmware.boot_services.FreePool = peeking_free_pool;
  EXPECT_EQ(install_rng_seed(), EFI_OUT_OF_RESOURCES);
  firmware.boot_services.FreePool = pool_free;
  // Here the size field is wiped along with the seed, unlike in the earlier table, where it stays.
  // The copy covers the first 20 of the block's 36 bytes.
  EXPECT_EQ(freed_bytes, std::vector<UINT8>(20, 0));
}

TEST_F(RngSeedTest, EarlierSeedsOfSize0OrAbove512AreNeitherCarriedNorTouched) {
  // The two sizes just outside the accepted range of 1 to 512.
  for (UINT32 size : {0u, 513u}) {
    SCOPED_TRACE(size);
    UINT8 *earlier = earlier_table(size);
    std::vector<UINT8> before(earlier, earlier + 4 + size);
    ASSERT_EQ(install_rng_seed(), EFI_SUCCESS);
    EXPECT_EQ(installed_size(), 32u);
    EXPECT_NE(installed(), earlier);
    // The new table takes the old one's place in the list, but the old block is neither freed nor
    // changed.
    ASSERT_TRUE(firmware.pool.is_live(earlier));
    EXPECT_EQ(std::vector<UINT8>(earlier, earlier + 4 + size), before);
    firmware.boot_services.InstallConfigurationTable(&VELTO_EFI_RANDOM_SEED_TABLE_GUID, nullptr);
  }
}

TEST_F(RngSeedTest, TheDefaultAlgorithmServesWhenRawIsUnsupported) {
  rng.raw_supported = false;
  ASSERT_EQ(install_rng_seed(), EFI_SUCCESS);
  ASSERT_EQ(rng.calls().size(), 2u);
  // Both calls belong to one run: raw is refused as unsupported, then the default algorithm
  // delivers, and no warning is printed.
  EXPECT_TRUE(rng.calls()[0].raw);
  EXPECT_FALSE(rng.calls()[1].raw);
  EXPECT_EQ(std::vector<UINT8>(installed() + 4, installed() + 36), fresh_bytes(0x10));
  EXPECT_EQ(firmware.console.utf8(), "");
}

TEST_F(RngSeedTest, NoGeneratorLeavesEverythingAsItWas) {
  // A second handle database on the same firmware takes over from the fixture's and holds no
  // generator.
  efi_double::HandleDatabaseDouble empty(firmware);
  UINT8 *earlier = earlier_table(16);
  EXPECT_EQ(install_rng_seed(), EFI_NOT_FOUND);
  EXPECT_EQ(installed(), earlier);
  // The search for the generator comes before any change, so a system without one sees no install,
  // no allocation and no warning.
  EXPECT_TRUE(firmware.config_tables.installs().empty());
  EXPECT_EQ(firmware.pool.requests().size(), 1u);  // the earlier table's own
  EXPECT_EQ(firmware.console.utf8(), "");
}

struct FailureCase {
  const char *name;
  void (*arrange)(efi_double::Firmware &, RngDouble &);
  EFI_STATUS status;
  const char *message;
  // Whether the failure comes after the new table was allocated, in which case exactly one block
  // has to be freed.
  bool new_table_made;
};

class RngSeedFailureTest : public RngSeedTest,
                           public ::testing::WithParamInterface<std::tuple<FailureCase, bool>> {};

// Each failure warns, leaves any earlier table in place and holds nothing.
TEST_P(RngSeedFailureTest, WarnsAndKeepsTheEarlierTable) {
  const FailureCase &c = std::get<0>(GetParam());
  const bool with_earlier = std::get<1>(GetParam());
  // Made before arrange() runs, or the allocation case would refuse this table its memory.
  UINT8 *earlier = with_earlier ? earlier_table(16) : nullptr;
  std::vector<UINT8> before;
  if (earlier) before.assign(earlier, earlier + 20);
  c.arrange(firmware, rng);
  EXPECT_EQ(install_rng_seed(), c.status);
  // The second warning follows only if there is an earlier seed to retain.
  EXPECT_EQ(firmware.console.utf8(), std::string(c.message) + (with_earlier ? RETAINING : ""));
  // Without an earlier table both sides are null, so nothing may have been installed.
  EXPECT_EQ(installed(), earlier);
  EXPECT_EQ(firmware.pool.live_count(), with_earlier ? 1u : 0u);
  if (earlier) EXPECT_EQ(std::vector<UINT8>(earlier, earlier + 20), before);
  EXPECT_EQ(firmware.pool.free_calls(), c.new_table_made ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RngSeedFailureTest,
    ::testing::Combine(
        ::testing::Values(
            FailureCase{"allocation",
                        [](efi_double::Firmware &f, RngDouble &) {
                          // Fails from call 0 onwards rather than at call 0 alone: with an earlier
                          // table, call 0 is already used up and the run's own allocation is call
                          // 1.
                          f.pool.allocate_plan.fail_from(0, EFI_OUT_OF_RESOURCES);
                        },
                        EFI_OUT_OF_RESOURCES, NO_MEMORY, false},
            FailureCase{"raw_fails",
                        [](efi_double::Firmware &, RngDouble &r) {
                          // Only an unsupported raw algorithm leads on to the default one. A
                          // device error ends the run with that status.
                          r.get_plan.fail_call(0, EFI_DEVICE_ERROR);
                        },
                        EFI_DEVICE_ERROR, NO_SEED, true},
            FailureCase{"default_fails",
                        [](efi_double::Firmware &, RngDouble &r) {
                          r.raw_supported = false;
                          // Call 0 is the refused raw request, so call 1 is the default algorithm,
                          // whose own status is the one returned.
                          r.get_plan.fail_call(1, EFI_NOT_READY);
                        },
                        EFI_NOT_READY, NO_SEED, true},
            FailureCase{"install_fails",
                        [](efi_double::Firmware &f, RngDouble &) {
                          f.config_tables.install_plan.fail_call(0, EFI_OUT_OF_RESOURCES);
                        },
                        EFI_OUT_OF_RESOURCES, NO_SEED, true}),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<FailureCase, bool>> &info) {
      // Each row runs twice, so the suffix is needed to keep the test names unique.
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) ? "_with_earlier" : "_alone");
    });

}  // namespace
