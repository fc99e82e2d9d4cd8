#include "tests/xz/liblzma_reference.h"

#include <stdint.h>
#include <sys/mman.h>

namespace {

// liblzma's memory straight from the kernel: its dictionary is as large as
// the stream says (8 MiB for xz -6), and through the sanitizer's allocator
// every megabyte of it costs more time than the decoding of a small stream.
// Pages that liblzma never touches cost nothing here. The mapping's length
// is kept in front of the block, which stays 16-byte aligned.
constexpr size_t kMappingHeader = 16;

void *map_block(void *, size_t count, size_t size) {
  if (size != 0 && count > (SIZE_MAX - kMappingHeader) / size) return nullptr;
  size_t length = kMappingHeader + count * size;
  void *mapping = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) return nullptr;
  *static_cast<size_t *>(mapping) = length;
  return static_cast<uint8_t *>(mapping) + kMappingHeader;
}

void unmap_block(void *, void *block) {
  if (block == nullptr) return;
  uint8_t *mapping = static_cast<uint8_t *>(block) - kMappingHeader;
  munmap(mapping, *reinterpret_cast<size_t *>(mapping));
}

const lzma_allocator kMappedMemory = {map_block, unmap_block, nullptr};

} // namespace

LiblzmaStatus liblzma_decode_into(const uint8_t *in, size_t in_size, uint8_t *out,
                                  size_t out_size) {
  uint64_t memlimit = kLiblzmaMemlimit;
  LiblzmaStatus status{LZMA_PROG_ERROR, 0, 0};
  status.ret = lzma_stream_buffer_decode(&memlimit, LZMA_TELL_UNSUPPORTED_CHECK, &kMappedMemory,
                                         in, &status.in_pos, in_size, out, &status.out_pos,
                                         out_size);
  return status;
}

bool liblzma_decode(const Bytes &in, Bytes &out) {
  out.resize(in.size() * 4 + 4096);
  for (;;) {
    LiblzmaStatus status = liblzma_decode_into(in.data(), in.size(), out.data(), out.size());
    if (status.ret == LZMA_OK) {
      out.resize(status.out_pos);
      return true;
    }
    // A BUF_ERROR may mean a small output buffer or a truncated input: grow
    // to a sane bound.
    if (status.ret != LZMA_BUF_ERROR || out.size() >= (size_t{1} << 30)) return false;
    out.resize(out.size() * 2);
  }
}

namespace {

// The filter flags of the block header at `header` (its size and CRC
// already checked by liblzma): true when they are not a chain this decoder
// has.
bool needs_missing_filter(const uint8_t *header) {
  const size_t end = (size_t{header[0]} + 1) * 4 - 4;
  const uint8_t flags = header[1];
  size_t pos = 2;
  auto read = [&](uint64_t &value) {
    return lzma_vli_decode(&value, nullptr, header, &pos, end) == LZMA_OK;
  };
  uint64_t size_field;
  if ((flags & 0x40) && !read(size_field)) return false;
  if ((flags & 0x80) && !read(size_field)) return false;
  const unsigned filters = (flags & 0x03) + 1u;
  if (filters > 2) return true;
  for (unsigned i = 0; i < filters; ++i) {
    uint64_t id;
    uint64_t properties_size;
    if (!read(id) || !read(properties_size) || properties_size > end - pos) return false;
    pos += properties_size;
    bool last = i + 1 == filters;
    if (last ? id != LZMA_FILTER_LZMA2 : id != LZMA_FILTER_ARM || properties_size != 0) {
      return true;
    }
  }
  return false;
}

} // namespace

bool needs_missing_option(const uint8_t *stream, size_t size) {
  lzma_stream_flags header;
  lzma_stream_flags footer;
  if (size < 2 * LZMA_STREAM_HEADER_SIZE || lzma_stream_header_decode(&header, stream) != LZMA_OK ||
      lzma_stream_footer_decode(&footer, stream + size - LZMA_STREAM_HEADER_SIZE) != LZMA_OK) {
    return false;
  }
  if (header.check != LZMA_CHECK_NONE && header.check != LZMA_CHECK_CRC32) return true;
  const size_t index_end = size - LZMA_STREAM_HEADER_SIZE;
  if (footer.backward_size > index_end) return false;
  size_t pos = index_end - footer.backward_size;
  lzma_index *index = nullptr;
  uint64_t memlimit = UINT64_MAX;
  if (lzma_index_buffer_decode(&index, &memlimit, nullptr, stream, &pos, index_end) != LZMA_OK) {
    return false;
  }
  lzma_index_iter block;
  lzma_index_iter_init(&block, index);
  bool missing = false;
  while (!missing && !lzma_index_iter_next(&block, LZMA_INDEX_ITER_BLOCK)) {
    missing = needs_missing_filter(stream + block.block.compressed_file_offset);
  }
  lzma_index_end(index, nullptr);
  return missing;
}
