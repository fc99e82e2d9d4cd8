/*
 * Defines the XZ decoder's entry points so that each call is logged in the global scripted_decoder
 * and, where it returns something, answered from fields a test has set there; no data is decoded.
 */
#include "tests/decompress/scripted_decoder.h"

ScriptedDecoder scripted_decoder;

struct xz_dec {
  int unused;
};

namespace {
// Only its address matters: xz_dec_run and xz_dec_end compare the handle they receive with it.
xz_dec the_state;
}

uint32_t xz_crc32_table[256];

void xz_crc32_init(void) { scripted_decoder.calls.push_back("crc32_init"); }

xz_dec *xz_dec_init(xz_mode mode, uint32_t dict_max) {
  scripted_decoder.calls.push_back("init");
  scripted_decoder.mode_seen = mode;
  scripted_decoder.dict_max_seen = dict_max;
  return scripted_decoder.init_fails ? nullptr : &the_state;
}

xz_ret xz_dec_run(xz_dec *state, xz_buf *buffer) {
  scripted_decoder.calls.push_back(state == &the_state ? "run" : "run with a foreign state");
  scripted_decoder.buffer_seen = *buffer;
  return static_cast<xz_ret>(scripted_decoder.run_result);
}

void xz_dec_end(xz_dec *state) {
  scripted_decoder.calls.push_back(state == &the_state ? "end" : "end with a foreign state");
}
