/*
 * Feeds literal console text to find_kernel_report() and checks the three results it can give: a
 * report, nothing at all, or an error. Number conversion is tested apart from the search, since it
 * happens only when a field is read.
 */
#include "tests/harness/kernel_report.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(KernelReport, FindsTheLineAmongOtherOutputAndReadsItsFields) {
  KernelReportSearch search = find_kernel_report(
      "firmware noise\r\nVELTO-KERNEL r0=0x00000000 r1=0xffffffff checksum=ok "
      "hvbar_table=0x1,0x2,0xea000003\r\nmore noise\n");
  ASSERT_TRUE(search.report) << search.error;
  const KernelReport &report = *search.report;
  // The input line ends in "\r\n"; the stored line must have lost both characters.
  EXPECT_EQ(report.line,
            "VELTO-KERNEL r0=0x00000000 r1=0xffffffff checksum=ok hvbar_table=0x1,0x2,0xea000003");
  EXPECT_EQ(report.number("r0"), 0u);
  EXPECT_EQ(report.number("r1"), 0xffffffffu);
  EXPECT_EQ(report.fields.at("checksum"), "ok");
  EXPECT_EQ(report.numbers("hvbar_table"), (std::vector<uint32_t>{1, 2, 0xea000003}));
  // Two ways to fail: checksum is present but holds "ok", and midr is not in the line.
  EXPECT_THROW(report.number("checksum"), std::runtime_error);
  EXPECT_THROW(report.number("midr"), std::runtime_error);
}

TEST(KernelReport, NoLineIsNeitherReportNorError) {
  // Near misses that must be ignored: empty output, a longer word that begins with the tag, and a
  // tag that is not at the start of its line.
  for (const char *output : {"", "VELTO-KERNELS r0=0x0\n", "  VELTO-KERNEL r0=0x0\n"}) {
    KernelReportSearch search = find_kernel_report(output);
    EXPECT_FALSE(search.report) << output;
    EXPECT_EQ(search.error, "") << output;
  }
}

TEST(KernelReport, MalformedOrRepeatedLinesAreErrors) {
  // In order: a repeated line, a word without '=', an empty key, and one key with two values.
  for (const char *output : {"VELTO-KERNEL r0=0x0\nVELTO-KERNEL r0=0x0\n",
                             "VELTO-KERNEL r0=0x0 checksum\n", "VELTO-KERNEL =0x0\n",
                             "VELTO-KERNEL r0=0x0 r0=0x1\n"}) {
    KernelReportSearch search = find_kernel_report(output);
    EXPECT_FALSE(search.report) << output;
    EXPECT_NE(search.error, "") << output;
  }
}

TEST(KernelReport, NumbersOutside32BitsAreRejected) {
  KernelReportSearch search = find_kernel_report("VELTO-KERNEL a=0x100000000 b=0x12g\n");
  // The search succeeds because it keeps both values as text; only number() refuses them, one for
  // its size and one for its last character.
  ASSERT_TRUE(search.report);
  EXPECT_THROW(search.report->number("a"), std::runtime_error);
  EXPECT_THROW(search.report->number("b"), std::runtime_error);
}
