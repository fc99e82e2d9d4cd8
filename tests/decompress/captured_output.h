// Host versions of the decompression stage's two hooks: emit_text records
// every text, and halt_forever ends the test's call by throwing Halted, so a
// test sees what would have been written before the processor stopped.
#pragma once

#include <string>
#include <vector>

struct Halted {};

// The texts passed to emit_text since the last clear_emitted_texts().
const std::vector<std::string> &emitted_texts();
void clear_emitted_texts();

// The texts of a report of message, as report_error_and_halt writes them.
std::vector<std::string> report_of(const std::string &message);
