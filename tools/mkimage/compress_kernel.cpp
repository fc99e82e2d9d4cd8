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

std::vector<uint8_t> make_payload(const std::vector<uint8_t> &kernel) {
  if (kernel.size() > UINT32_MAX) throw std::runtime_error("kernel larger than 4 GiB");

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
  if (lzma_stream_encoder(&stream, filters, LZMA_CHECK_CRC32) != LZMA_OK)
    throw std::runtime_error("liblzma refused the Arm + LZMA2 filter chain");
  std::vector<uint8_t> out(lzma_stream_buffer_bound(kernel.size()) + 4);
  stream.next_in = kernel.data();
  stream.avail_in = kernel.size();
  stream.next_out = out.data();
  stream.avail_out = out.size() - 4;
  lzma_ret ret = lzma_code(&stream, LZMA_FINISH);
  size_t out_pos = out.size() - 4 - stream.avail_out;
  lzma_end(&stream);
  if (ret != LZMA_STREAM_END) throw std::runtime_error("XZ encoding failed: " + std::to_string(ret));

  auto size = static_cast<uint32_t>(kernel.size());
  for (int i = 0; i < 4; ++i) out[out_pos++] = uint8_t(size >> (8 * i));
  out.resize(out_pos);
  return out;
}
