#include "xz/crc32.h"

uint32_t xz_crc32_table[256];
#ifdef XZ_CRC32_WORD_TABLES
uint32_t crc32_word_tables[3][256];
#endif

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;
// Polynomials are bit-reflected: the coefficient of x^k is bit 31 - k.
constexpr uint32_t kOne = 1u << 31;
constexpr uint32_t kXToThe8 = 1u << 23;

// a * b modulo the CRC polynomial.
uint32_t multiply(uint32_t a, uint32_t b) {
  uint32_t product = 0;
  for (uint32_t m = kOne; m != 0; m >>= 1) {
    if (a & m) {
      product ^= b;
    }
    b = (b & 1) ? (b >> 1) ^ kPolynomial : b >> 1;
  }
  return product;
}

// x^(8 * bytes) modulo the polynomial: appending that many bytes to a
// message multiplies its CRC contribution by this.
uint32_t byte_shift(size_t bytes) {
  uint32_t result = kOne;
  for (uint32_t square = kXToThe8; bytes != 0; bytes >>= 1, square = multiply(square, square)) {
    if (bytes & 1) {
      result = multiply(result, square);
    }
  }
  return result;
}

} // namespace

uint32_t crc32_join(uint32_t crc_a, uint32_t crc_b, size_t size_b) {
  return multiply(byte_shift(size_b), crc_a) ^ crc_b;
}

void xz_crc32_init(void) {
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = i;
    for (int bit = 0; bit < 8; ++bit) {
      r = (r >> 1) ^ (0xEDB88320u & (0u - (r & 1)));
    }
    xz_crc32_table[i] = r;
  }
#ifdef XZ_CRC32_WORD_TABLES
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = xz_crc32_table[i];
    for (auto &table : crc32_word_tables) {
      r = xz_crc32_table[r & 0xff] ^ (r >> 8);
      table[i] = r;
    }
  }
#endif
}
