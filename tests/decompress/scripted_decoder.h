// A stand-in for the XZ decoder whose results a test chooses, so that every
// result code, also those the real decoder never gives, can be fed to the
// decoding glue. It records the order of the calls it receives.
#pragma once

#include <string>
#include <vector>

#include "xz/xz.h"

struct ScriptedDecoder {
  int run_result = XZ_STREAM_END;
  bool init_fails = false;
  // "crc32_init", "init", "run", "end", and whatever the test adds.
  std::vector<std::string> calls;
  xz_buf buffer_seen{};
  int mode_seen = -1;
  uint32_t dict_max_seen = 1;
};

extern ScriptedDecoder scripted_decoder;
