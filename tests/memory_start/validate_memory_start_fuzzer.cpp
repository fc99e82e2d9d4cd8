// Arbitrary bytes as the boot loader's tree. The header's magic and total
// size are made to hold, so that the check goes as deep into the blob as the
// library lets it; nothing may be read outside the blob. The whole header is
// always there: like any reader, the library reads it before it can tell
// how large the tree claims to be.
#include <cstdint>
#include <cstring>
#include <vector>

#include <libfdt.h>

#include "entry/validate_memory_start.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < sizeof(fdt_header)) return 0;
  std::vector<uint8_t> blob(data, data + size);
  const uint32_t total = static_cast<uint32_t>(size);
  const uint8_t header[8] = {0xd0, 0x0d, 0xfe, 0xed, uint8_t(total >> 24), uint8_t(total >> 16), uint8_t(total >> 8),
                             uint8_t(total)};
  std::memcpy(blob.data(), header, sizeof header);
  validate_memory_start(0x40000000, blob.data());
  return 0;
}
