/*
 * Collects emitted texts in one list shared by the whole program, so a test clears it before
 * comparing what its call wrote.
 */
#include "tests/decompress/captured_output.h"

#include "decompress/report_error.h"

namespace {
std::vector<std::string> texts;
}

const std::vector<std::string> &emitted_texts() { return texts; }
void clear_emitted_texts() { texts.clear(); }

std::vector<std::string> report_of(const std::string &message) {
  return {"\n\n", message, "\n\n -- System halted"};
}

void emit_text(const char *text) { texts.emplace_back(text); }

void halt_forever(void) { throw Halted{}; }
