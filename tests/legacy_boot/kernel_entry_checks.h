// What every boot through the legacy road must show at the kernel's entry.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/harness/kernel_report.h"
#include "tests/legacy_boot/boot_image_fixtures.h"

constexpr uint32_t PSR_MODE_MASK = 0x1f, PSR_MODE_SVC = 0x13, PSR_MODE_HYP = 0x1a;
constexpr uint32_t PSR_I_F_MASKED = 0xc0, PSR_THUMB = 0x20;
constexpr uint32_t SCTLR_M = 1u << 0, SCTLR_C = 1u << 2;

struct ExpectedEntry {
  uint32_t machine_type;
  uint32_t boot_data;
  uint32_t entry;
};

// What the kernel gets in either mode: r0-r2, its entry address, ARM state
// and its own bytes intact.
inline void expect_entry_registers(const KernelReport &report, const ExpectedEntry &want) {
  EXPECT_EQ(report.number("r0"), 0u);
  EXPECT_EQ(report.number("r1"), want.machine_type);
  EXPECT_EQ(report.number("r2"), want.boot_data);
  EXPECT_EQ(report.number("entry"), want.entry);
  EXPECT_EQ(report.number("cpsr") & PSR_THUMB, 0u) << "ARM state";
  EXPECT_EQ(report.fields.at("checksum"), "ok");
}

inline void expect_svc_entry(const KernelReport &report, const ExpectedEntry &want) {
  expect_entry_registers(report, want);
  uint32_t cpsr = report.number("cpsr");
  EXPECT_EQ(cpsr & PSR_MODE_MASK, PSR_MODE_SVC);
  EXPECT_EQ(cpsr & PSR_I_F_MASKED, PSR_I_F_MASKED) << "IRQ and FIQ masked";
  EXPECT_EQ(report.number("sctlr") & (SCTLR_M | SCTLR_C), 0u) << "MMU and data cache off";
}

// After a HYP-mode boot: the kernel runs in HYP mode with the HYP MMU and
// data cache off, and the HYP vector base is `hvbar`, the image's
// kernel-entry vector table where the image ran, which holds its eight words
// as built.
inline void expect_hyp_entry(const KernelReport &report, const ExpectedEntry &want,
                             const std::string &image, uint32_t hvbar) {
  expect_entry_registers(report, want);
  EXPECT_EQ(report.number("cpsr") & PSR_MODE_MASK, PSR_MODE_HYP);
  EXPECT_EQ(report.number("hsctlr") & (SCTLR_M | SCTLR_C), 0u) << "HYP MMU and data cache off";
  EXPECT_EQ(hvbar % 32, 0u);
  EXPECT_EQ(report.number("hvbar"), hvbar);
  EXPECT_EQ(report.numbers("hvbar_table"),
            image_words(image, image_symbols(image).at("kernel_entry_hyp_vectors"), 8));
}
