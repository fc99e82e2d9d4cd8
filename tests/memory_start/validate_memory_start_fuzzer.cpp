// The memory-start check over the boot program's own tree reader against two
// references: the same walk over the host's libfdt (which compares the
// readers) and the start worked out apart from the walk (which catches a
// fault in the walk itself). On every input all three must give the same
// start, and none may read outside the blob.
//
// The blob's magic is made to hold, and a total size larger than the input
// is cut to the input's size, so that the check goes as deep into the blob
// as the header lets it. The shortest header, version 16's 36 bytes, is
// always there: like any reader, all read it before they can tell how large
// the tree claims to be.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "entry/device_tree_reader.h"
#include "entry/validate_memory_start.h"
#include "tests/memory_start/libfdt_memory_start.h"
#include "tests/memory_start/reference_memory_start.h"

namespace {

constexpr size_t HEADER_SIZE = 36;
constexpr size_t TOTAL_SIZE_FIELD = 4;
// 0xf8000000 lies near the top, where banks that reach or pass 4 GiB decide.
constexpr uint32_t GUESSES[] = {0x40000000, 0x00000000, 0x80000000, 0xf8000000};

void store_be32(uint8_t *at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(value >> (24 - 8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < HEADER_SIZE) return 0;
  std::vector<uint8_t> blob(data, data + size);
  store_be32(blob.data(), 0xd00dfeed);
  if (read_be32(blob.data() + TOTAL_SIZE_FIELD) > size)
    store_be32(blob.data() + TOTAL_SIZE_FIELD, uint32_t(size));

  for (uint32_t guess : GUESSES) {
    const uint32_t own = validate_memory_start(guess, blob.data());
    const uint32_t same_walk = libfdt_validate_memory_start(guess, blob.data());
    const uint32_t reference = reference_memory_start(guess, blob.data());
    if (own != same_walk || own != reference) {
      std::fprintf(stderr, "guess %#x: own reader %#x, libfdt %#x, reference %#x\n", guess, own,
                   same_walk, reference);
      std::abort();
    }
  }
  return 0;
}
