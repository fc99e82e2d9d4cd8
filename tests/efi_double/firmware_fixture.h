// A GoogleTest fixture that runs the program's UEFI code against a fresh
// firmware double: the program's system_table points at the double while
// the test runs, and the test fails on every problem the double recorded.
#pragma once

#include <gtest/gtest.h>

#include "tests/efi_double/firmware.h"
#include "uefi/system_table.h"

namespace efi_double {

class FirmwareTest : public ::testing::Test {
 protected:
  FirmwareTest() : saved_(::system_table) { ::system_table = firmware.system_table(); }
  ~FirmwareTest() override { ::system_table = saved_; }

  void TearDown() override {
    for (const std::string &problem : firmware.problems()) ADD_FAILURE() << problem;
  }

  Firmware firmware;

 private:
  EFI_SYSTEM_TABLE *saved_;
};

}  // namespace efi_double
