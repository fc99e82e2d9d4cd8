/*
 * Turns input bytes into raw LZMA2 data or a whole .xz stream through liblzma's streaming encoder.
 * Each public function fills in a filter chain, initialises an lzma_stream with it and passes that
 * to run, which feeds the input stop by stop. The simpler xz_encode builds its stops with
 * flush_points and forwards to the other overload. Failures are thrown as std::runtime_error.
 */
#include "tests/xz/liblzma_encoders.h"

#include <lzma.h>

#include <stdexcept>
#include <utility>

namespace {

// Sync flushes every sync_every bytes between the cuts, a full flush at
// each cut, and the finish at the input's end.
EncoderStops flush_points(size_t size, std::vector<size_t> cuts, size_t sync_every) {
  EncoderStops stops;
  size_t last = 0;
  cuts.push_back(size);
  for (size_t cut : cuts) {
    // Size 10, cuts {4} and sync_every 3 give stops at 3 (sync), 4 (full), 7 (sync) and 10
    // (finish). Counting restarts at each cut, and p < cut keeps a sync flush off the cut itself.
    // Cuts must ascend, since run subtracts the previous stop from the next.
    for (size_t p = last + sync_every; sync_every != 0 && p < cut; p += sync_every) {
      stops.push_back({p, LZMA_SYNC_FLUSH});
    }
    stops.push_back({cut, cut == size ? LZMA_FINISH : LZMA_FULL_FLUSH});
    last = cut;
  }
  return stops;
}

// Runs an initialised encoder over input, handing it over up to each stop
// with the stop's action, and ends it.
Bytes run(lzma_stream &s, const Bytes &input, const EncoderStops &stops) {
  // This buffer never grows, so it leaves room for the framing that each flush adds.
  Bytes out(input.size() * 2 + 65536 + 64 * stops.size());
  s.next_out = out.data();
  s.avail_out = out.size();
  size_t done = 0;
  for (auto [stop, action] : stops) {
    s.next_in = input.data() + done;
    s.avail_in = stop - done;
    done = stop;
    lzma_ret ret;
    // LZMA_OK means the action is still in progress; LZMA_STREAM_END reports a flush as well as
    // the finish complete.
    do {
      ret = lzma_code(&s, action);
    } while (ret == LZMA_OK && s.avail_out != 0);
    if (ret != LZMA_STREAM_END) throw std::runtime_error("liblzma encoding failed");
  }
  out.resize(s.total_out);
  lzma_end(&s);
  return out;
}

lzma_options_lzma lzma2_options(uint32_t dict_size) {
  lzma_options_lzma lzma;
  // The preset fills every option and returns true on failure, so dict_size must be set after it.
  if (lzma_lzma_preset(&lzma, 6)) throw std::runtime_error("lzma_lzma_preset");
  lzma.dict_size = dict_size;
  return lzma;
}

} // namespace

Bytes lzma2_encode(const Bytes &input, const Lzma2Options &options) {
  lzma_options_lzma lzma = lzma2_options(options.dict_size);
  if (options.preset_dictionary != nullptr) {
    lzma.preset_dict = options.preset_dictionary->data();
    lzma.preset_dict_size = static_cast<uint32_t>(options.preset_dictionary->size());
  }
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA2, &lzma}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream s = LZMA_STREAM_INIT;
  if (lzma_raw_encoder(&s, filters) != LZMA_OK) throw std::runtime_error("lzma_raw_encoder");
  return run(s, input, flush_points(input.size(), {}, options.sync_every));
}

Bytes xz_encode(const Bytes &input, const XzEncoding &encoding, const EncoderStops &stops) {
  lzma_options_lzma lzma = lzma2_options(encoding.dict_size);
  lzma.lc = encoding.lc;
  lzma.lp = encoding.lp;
  lzma.pb = encoding.pb;
  lzma_filter filters[3] = {{LZMA_FILTER_ARM, nullptr}, {LZMA_FILTER_LZMA2, &lzma},
                            {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream s = LZMA_STREAM_INIT;
  // Starting one entry later drops the Arm filter and leaves LZMA2 with the terminator.
  if (lzma_stream_encoder(&s, encoding.arm ? filters : filters + 1, encoding.check) != LZMA_OK) {
    throw std::runtime_error("lzma_stream_encoder");
  }
  return run(s, input, stops);
}

Bytes xz_encode(const Bytes &input, bool arm, Check check, std::vector<size_t> cuts,
                size_t sync_every) {
  XzEncoding encoding;
  encoding.arm = arm;
  encoding.check = check == Check::crc32 ? LZMA_CHECK_CRC32 : LZMA_CHECK_NONE;
  return xz_encode(input, encoding, flush_points(input.size(), std::move(cuts), sync_every));
}
