// The kernel's report line, built on the host: every field whole, and a
// line that overflows says so instead of losing fields silently.
#include "tests/kernel/report_line.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/harness/kernel_report.h"

// Fills a ReportLine and checks the text that finish() returns, first against an exact line and
// then by feeding an overfull one to the harness's own parser, so that writer and reader are held
// to the same format.
TEST(ReportLine, FieldsAreKeyValueWithEightDigitHex) {
  ReportLine line;
  line.add_hex("r1", 0x183);
  line.add_text("checksum", "ok");
  const uint32_t words[] = {0xea000003, 0, 0xffffffff};
  line.add_hex_list("hvbar_table", words, 3);
  EXPECT_STREQ(line.finish(),
               "VELTO-KERNEL r1=0x00000183 checksum=ok "
               "hvbar_table=0xea000003,0x00000000,0xffffffff\n");
}

TEST(ReportLine, OverflowDropsTheFieldThatDidNotFitAndSaysSo) {
  ReportLine line;
  const uint32_t words[16] = {};
  // One list takes at least 182 characters (7 for " list0=", 160 for digits, 15 commas), so 40 of
  // them far exceed the 2048 checked below.
  for (int i = 0; i < 40; ++i) line.add_hex_list(("list" + std::to_string(i)).c_str(), words, 16);
  std::string text = line.finish();
  ASSERT_EQ(text.back(), '\n');
  EXPECT_NE(text.find(" report=truncated\n"), std::string::npos) << text;
  EXPECT_LT(text.size(), 2048u);
  KernelReportSearch search = find_kernel_report(text);
  ASSERT_TRUE(search.report) << search.error;
  for (const auto &[key, value] : search.report->fields) {
    if (key == "report") continue;
    EXPECT_EQ(search.report->numbers(key).size(), 16u) << key << " was cut short";
  }
}
