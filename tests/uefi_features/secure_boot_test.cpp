// Secure Boot state over the combinations of its three variables.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/efi_double/firmware_fixture.h"
#include "tests/efi_double/variable_double.h"
#include "uefi/features/secure_boot.h"
#include "uefi/option_state.h"

namespace {

using efi_double::FirmwareTest;
using efi_double::VariableDouble;

constexpr EFI_GUID GLOBAL = {
    0x8be4df61, 0x93ca, 0x11d2, {0xaa, 0x0d, 0x00, 0xe0, 0x98, 0x03, 0x2b, 0x8c}};
constexpr EFI_GUID MOK = {
    0x605dab50, 0xe046, 0x4300, {0xab, 0xb6, 0x3d, 0xd8, 0x10, 0xdd, 0x8b, 0x23}};

constexpr UINT32 VOLATILE = EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr UINT32 NON_VOLATILE = VOLATILE | EFI_VARIABLE_NON_VOLATILE;

const char *const ENABLED_MESSAGE = "EFI stub: UEFI Secure Boot is enabled.\r\n";
const char *const UNKNOWN_MESSAGE =
    "EFI stub: ERROR: Could not determine UEFI Secure Boot status.\r\n";

struct Variable {
  std::vector<UINT8> data;
  UINT32 attributes = VOLATILE;
};

struct Case {
  const char *name;
  std::optional<Variable> secure_boot, setup_mode, mok_state;
  SecureBootState expected;
  std::vector<std::u16string> reads;
  const char *message;
};

class SecureBootTest : public FirmwareTest, public ::testing::WithParamInterface<Case> {
 protected:
  VariableDouble variables{firmware};
};

TEST_P(SecureBootTest, AnswersTheStateFromTheVariables) {
  const Case &c = GetParam();
  if (c.secure_boot) variables.set(u"SecureBoot", GLOBAL, c.secure_boot->attributes, c.secure_boot->data);
  if (c.setup_mode) variables.set(u"SetupMode", GLOBAL, c.setup_mode->attributes, c.setup_mode->data);
  if (c.mok_state) variables.set(u"MokSBStateRT", MOK, c.mok_state->attributes, c.mok_state->data);

  EXPECT_EQ(get_secure_boot_state(), c.expected);
  std::vector<std::u16string> names;
  for (const VariableDouble::Read &read : variables.reads()) {
    names.push_back(read.name);
    EXPECT_EQ(read.size_in, 1u);
    EXPECT_EQ(read.wants_attributes, read.name == u"MokSBStateRT");
    EXPECT_TRUE(efi_double::same_guid(read.vendor, read.name == u"MokSBStateRT" ? MOK : GLOBAL));
  }
  EXPECT_EQ(names, c.reads);
  EXPECT_EQ(firmware.console.utf8(), c.message);
}

const std::vector<std::u16string> ONLY_SB = {u"SecureBoot"};
const std::vector<std::u16string> SB_SETUP = {u"SecureBoot", u"SetupMode"};
const std::vector<std::u16string> ALL_THREE = {u"SecureBoot", u"SetupMode", u"MokSBStateRT"};
const Variable ONE{{1}};
const Variable ZERO{{0}};

INSTANTIATE_TEST_SUITE_P(
    Variables, SecureBootTest,
    ::testing::Values(
        Case{"no_secure_boot", {}, ONE, ONE, SECURE_BOOT_DISABLED, ONLY_SB, ""},
        Case{"secure_boot_of_two_bytes", Variable{{1, 1}}, {}, {}, SECURE_BOOT_UNKNOWN, ONLY_SB,
             UNKNOWN_MESSAGE},
        Case{"secure_boot_off", ZERO, ZERO, {}, SECURE_BOOT_DISABLED, SB_SETUP, ""},
        // What qemu-efi-arm's variable store holds before any key is enrolled.
        Case{"secure_boot_off_in_setup_mode", ZERO, ONE, {}, SECURE_BOOT_DISABLED, SB_SETUP, ""},
        Case{"setup_mode", ONE, ONE, {}, SECURE_BOOT_DISABLED, SB_SETUP, ""},
        Case{"setup_mode_2_is_user_mode", ONE, Variable{{2}}, {}, SECURE_BOOT_ENABLED, ALL_THREE,
             ENABLED_MESSAGE},
        Case{"any_non_zero_is_on", Variable{{2}}, ZERO, {}, SECURE_BOOT_ENABLED, ALL_THREE,
             ENABLED_MESSAGE},
        Case{"no_setup_mode_counts_as_user_mode", ONE, {}, {}, SECURE_BOOT_ENABLED, ALL_THREE,
             ENABLED_MESSAGE},
        Case{"setup_mode_too_long_counts_as_user_mode", ONE, Variable{{1, 0}}, {},
             SECURE_BOOT_ENABLED, ALL_THREE, ENABLED_MESSAGE},
        Case{"shim_off_volatile", ONE, ZERO, ONE, SECURE_BOOT_DISABLED, ALL_THREE, ""},
        Case{"shim_off_non_volatile", ONE, ZERO, Variable{{1}, NON_VOLATILE}, SECURE_BOOT_ENABLED,
             ALL_THREE, ENABLED_MESSAGE},
        Case{"shim_on", ONE, ZERO, ZERO, SECURE_BOOT_ENABLED, ALL_THREE, ENABLED_MESSAGE},
        Case{"shim_value_2", ONE, ZERO, Variable{{2}}, SECURE_BOOT_ENABLED, ALL_THREE,
             ENABLED_MESSAGE},
        Case{"shim_too_long", ONE, ZERO, Variable{{1, 0}}, SECURE_BOOT_ENABLED, ALL_THREE,
             ENABLED_MESSAGE}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

class SecureBootFailureTest : public FirmwareTest {
 protected:
  VariableDouble variables{firmware};
};

TEST_F(SecureBootFailureTest, AFailedReadOfSecureBootIsUnknown) {
  variables.set(u"SecureBoot", GLOBAL, VOLATILE, {1});
  variables.get_plan.fail_call(0, EFI_DEVICE_ERROR);
  EXPECT_EQ(get_secure_boot_state(), SECURE_BOOT_UNKNOWN);
  EXPECT_EQ(firmware.console.utf8(), UNKNOWN_MESSAGE);
  EXPECT_EQ(variables.reads().size(), 1u);
}

TEST_F(SecureBootFailureTest, FailedReadsOfTheOtherTwoCountAsUserModeAndEnforcement) {
  variables.set(u"SecureBoot", GLOBAL, VOLATILE, {1});
  variables.set(u"SetupMode", GLOBAL, VOLATILE, {1});
  variables.set(u"MokSBStateRT", MOK, VOLATILE, {1});
  variables.get_plan.fail_from(1, EFI_DEVICE_ERROR);
  EXPECT_EQ(get_secure_boot_state(), SECURE_BOOT_ENABLED);
  EXPECT_EQ(variables.reads().size(), 3u);
}

TEST_F(SecureBootFailureTest, QuietHidesTheInformationButNotTheError) {
  const int32_t saved = log_level;
  log_level = LOG_LEVEL_QUIET;
  variables.set(u"SecureBoot", GLOBAL, VOLATILE, {1});
  EXPECT_EQ(get_secure_boot_state(), SECURE_BOOT_ENABLED);
  EXPECT_EQ(firmware.console.utf8(), "");
  VariableDouble broken(firmware);
  broken.set(u"SecureBoot", GLOBAL, VOLATILE, {1, 1});
  EXPECT_EQ(get_secure_boot_state(), SECURE_BOOT_UNKNOWN);
  EXPECT_EQ(firmware.console.utf8(), UNKNOWN_MESSAGE);
  log_level = saved;
}

}  // namespace
