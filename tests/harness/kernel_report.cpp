/*
 * Scans captured console text for the tagged line, splits it into a map of text fields, and turns
 * a field into numbers only when a caller asks for it. A field such as checksum=ok therefore
 * passes the search, and a bad number shows up later as an exception from number() or numbers().
 * Malformed or repeated lines come back as error text instead.
 */
#include "tests/harness/kernel_report.h"

#include <sstream>
#include <stdexcept>

#include "lib/parse_unsigned.h"

namespace {

constexpr char REPORT_TAG[] = "VELTO-KERNEL";

uint32_t parse_number(const std::string &key, const std::string &text) {
  const char *end;
  uint64_t value = parse_unsigned(text.c_str(), &end, 0);
  // The end pointer has to sit on the closing NUL, so 0x12g is refused for its g. The 64-bit value
  // lets 0x100000000 be seen as too large, where the cast alone would turn it into 0.
  if (text.empty() || *end || value > UINT32_MAX)
    throw std::runtime_error("report field " + key + "=" + text + " is not a 32-bit number");
  return uint32_t(value);
}

// Splits one report line into fields; returns an error text or "".
std::string parse_line(const std::string &line, KernelReport &report) {
  std::istringstream words(line);
  std::string word;
  words >> word;  // the tag
  while (words >> word) {
    size_t eq = word.find('=');
    // "=0x0" fails for its empty key, but "r0=" passes with an empty value that number() refuses
    // later.
    if (eq == 0 || eq == std::string::npos) return "field \"" + word + "\" is not key=value";
    std::string key = word.substr(0, eq);
    if (!report.fields.emplace(key, word.substr(eq + 1)).second)
      return "field " + key + " appears twice";
  }
  report.line = line;
  return "";
}

}  // namespace

uint32_t KernelReport::number(const std::string &key) const {
  auto it = fields.find(key);
  if (it == fields.end()) throw std::runtime_error("report has no field " + key + ": " + line);
  return parse_number(key, it->second);
}

std::vector<uint32_t> KernelReport::numbers(const std::string &key) const {
  auto it = fields.find(key);
  if (it == fields.end()) throw std::runtime_error("report has no field " + key + ": " + line);
  std::vector<uint32_t> values;
  std::istringstream items(it->second);
  // An empty value gives an empty list, while an empty item, as in "1,,2", throws.
  for (std::string item; std::getline(items, item, ',');) values.push_back(parse_number(key, item));
  return values;
}

KernelReportSearch find_kernel_report(const std::string &output) {
  KernelReportSearch search;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.compare(0, sizeof REPORT_TAG - 1, REPORT_TAG) != 0) continue;
    // A longer word such as VELTO-KERNELS passes the prefix test above and is dropped here; the
    // bare tag gives a report without fields.
    if (line.size() > sizeof REPORT_TAG - 1 && line[sizeof REPORT_TAG - 1] != ' ') continue;
    // A second tagged line withdraws the first, even an identical one, so report and error are
    // never both set.
    if (search.report) {
      search.report.reset();
      search.error = "more than one report line";
      return search;
    }
    KernelReport report;
    std::string error = parse_line(line, report);
    if (!error.empty()) {
      search.error = error + " in: " + line;
      return search;
    }
    search.report = report;
  }
  return search;
}
