// The test kernel's report line as the host sees it:
//
//   VELTO-KERNEL r0=0x... r1=0x... ... checksum=ok
//
// one line of blank-separated key=value fields (tests/kernel/report_line.h).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct KernelReport {
  std::string line;  // without the newline
  std::map<std::string, std::string> fields;

  bool has(const std::string &key) const { return fields.count(key) != 0; }
  // The field as a number (0x... hex, or decimal); throws std::runtime_error
  // naming the key when it is missing or not a number.
  uint32_t number(const std::string &key) const;
  // A ','-separated list of numbers; throws like number().
  std::vector<uint32_t> numbers(const std::string &key) const;
};

struct KernelReportSearch {
  std::optional<KernelReport> report;  // set when exactly one good line was found
  std::string error;                   // set when a report line was found but is wrong
};

// Looks through console output for the kernel's report. No line at all
// gives neither report nor error; more than one report line, a field that
// is not key=value, or a key given twice is an error.
KernelReportSearch find_kernel_report(const std::string &output);
