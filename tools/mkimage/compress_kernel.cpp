#include "tools/mkimage/compress_kernel.h"

#include <lzma.h>

#include <stdexcept>
#include <string>

uint32_t dictionary_size_for(size_t size) {
  // LZMA2 has nothing to gain from a dictionary beyond the input; the
  // preset's own 64 MiB is the ceiling, liblzma's 4 KiB the floor.
  uint32_t dict = LZMA_DICT_SIZE_MIN;
  while (dict < size && dict < (64u << 20)) dict <<= 1;
  return dict;
}

namespace {

// liblzma's result codes in words, for the messages of a failed encoding.
std::string lzma_result_text(lzma_ret ret) {
  switch (ret) {
    case LZMA_MEM_ERROR: return "LZMA_MEM_ERROR (cannot allocate memory)";
    case LZMA_MEMLIMIT_ERROR: return "LZMA_MEMLIMIT_ERROR (memory usage limit reached)";
    case LZMA_OPTIONS_ERROR: return "LZMA_OPTIONS_ERROR (unsupported options)";
    case LZMA_UNSUPPORTED_CHECK: return "LZMA_UNSUPPORTED_CHECK (integrity check not supported)";
    case LZMA_DATA_ERROR: return "LZMA_DATA_ERROR (data is corrupt)";
    case LZMA_BUF_ERROR: return "LZMA_BUF_ERROR (no progress is possible)";
    case LZMA_PROG_ERROR: return "LZMA_PROG_ERROR (liblzma was used wrongly)";
    default: return "liblzma result " + std::to_string(ret);
  }
}

}  // namespace

std::vector<uint8_t> make_payload(const std::vector<uint8_t> &kernel) {
  if (kernel.size() > KERNEL_SIZE_LIMIT) throw std::runtime_error("kernel larger than 4 GiB");

  lzma_options_lzma lzma2;
  if (lzma_lzma_preset(&lzma2, 9 | LZMA_PRESET_EXTREME))
    throw std::runtime_error("liblzma has no preset 9e");
  lzma2.dict_size = dictionary_size_for(kernel.size());

  lzma_filter filters[] = {
      {LZMA_FILTER_ARM, nullptr},
      {LZMA_FILTER_LZMA2, &lzma2},
      {LZMA_VLI_UNKNOWN, nullptr},
  };
  // The stream encoder, not the buffer encoder: for input that does not
  // compress, the latter falls back to stored chunks without the branch
  // filter, and the payload must always carry the Arm filter chain.
  lzma_stream stream = LZMA_STREAM_INIT;
  lzma_ret ret = lzma_stream_encoder(&stream, filters, LZMA_CHECK_CRC32);
  if (ret != LZMA_OK)
    throw std::runtime_error("liblzma refused the Arm + LZMA2 filter chain: " +
                             lzma_result_text(ret));
  // lzma_stream_buffer_bound is the buffer encoder's bound; the stream
  // encoder goes past it on input that does not compress (by 12 bytes at
  // 24 MiB), so the buffer grows whenever the encoder fills it.
  std::vector<uint8_t> out(lzma_stream_buffer_bound(kernel.size()));
  stream.next_in = kernel.data();
  stream.avail_in = kernel.size();
  size_t out_pos = 0;
  do {
    if (out_pos == out.size()) out.resize(out.size() + out.size() / 16 + 4096);
    stream.next_out = out.data() + out_pos;
    stream.avail_out = out.size() - out_pos;
    ret = lzma_code(&stream, LZMA_FINISH);
    out_pos = out.size() - stream.avail_out;
  } while (ret == LZMA_OK);
  lzma_end(&stream);
  if (ret != LZMA_STREAM_END)
    throw std::runtime_error("XZ encoding failed: " + lzma_result_text(ret));

  auto size = static_cast<uint32_t>(kernel.size());
  out.resize(out_pos);
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(size >> (8 * i)));
  return out;
}
