#include "xz/crc32.h"

uint32_t xz_crc32_table[256];

void xz_crc32_init(void) {
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = i;
    for (int bit = 0; bit < 8; ++bit) {
      r = (r >> 1) ^ (0xEDB88320u & (0u - (r & 1)));
    }
    xz_crc32_table[i] = r;
  }
}
