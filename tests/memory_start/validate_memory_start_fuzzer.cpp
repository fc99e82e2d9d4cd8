// The memory-start check over the boot program's own tree reader against the
// same check over the host's libfdt: on every input both must give the same
// start, and neither may read outside the blob.
//
// The blob's magic is made to hold, and a total size larger than the input
// is cut to the input's size, so that the check goes as deep into the blob
// as the header lets it. The whole header is always there: like any reader,
// both read it before they can tell how large the tree claims to be.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "entry/device_tree_reader.h"
#include "entry/validate_memory_start.h"
#include "tests/memory_start/libfdt_memory_start.h"

namespace {

constexpr size_t HEADER_SIZE = 40;
constexpr size_t TOTAL_SIZE_FIELD = 4, STRUCTURE_OFFSET_FIELD = 8, VERSION_FIELD = 20;
// The reader takes trees of version 17 on; libfdt also reads the older
// layouts, which nothing here compares.
constexpr uint32_t OLDEST_COMPARED_VERSION = 17;
// libfdt steps over a property whose length is -12 onto that same property,
// for ever; the reader stops there.
constexpr uint32_t SELF_LOOPING_LENGTH = 0xfffffff4;
constexpr uint32_t GUESSES[] = {0x40000000, 0x00000000, 0x80000000};

void store_be32(uint8_t *at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (24 - 8 * i));
}

// Whether any word at a tag position of the structure block, as far as the
// input reaches, is that length.
bool may_loop_libfdt(const std::vector<uint8_t> &blob) {
  const uint32_t offset = read_be32(blob.data() + STRUCTURE_OFFSET_FIELD);
  for (size_t at = offset; at <= blob.size() && blob.size() - at >= 4; at += 4)
    if (read_be32(blob.data() + at) == SELF_LOOPING_LENGTH) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < HEADER_SIZE) return 0;
  std::vector<uint8_t> blob(data, data + size);
  store_be32(blob.data(), 0xd00dfeed);
  if (read_be32(blob.data() + TOTAL_SIZE_FIELD) > size)
    store_be32(blob.data() + TOTAL_SIZE_FIELD, uint32_t(size));

  const bool compared = read_be32(blob.data() + VERSION_FIELD) >= OLDEST_COMPARED_VERSION &&
                        !may_loop_libfdt(blob);
  for (uint32_t guess : GUESSES) {
    const uint32_t own = validate_memory_start(guess, blob.data());
    if (!compared) continue;
    const uint32_t reference = libfdt_validate_memory_start(guess, blob.data());
    if (own != reference) {
      std::fprintf(stderr, "guess %#x: own reader %#x, libfdt %#x\n", guess, own, reference);
      std::abort();
    }
  }
  return 0;
}
