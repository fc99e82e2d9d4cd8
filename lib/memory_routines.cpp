#include "lib/string_routines.h"

// Copies and fills move whole words where source and destination share
// their alignment, with byte loops only for the edges; other buffers go byte
// by byte. Every word access is aligned: the code runs with the MMU off, and
// ARMv4 cores have no unaligned word access at all.

namespace {

using Word = uint32_t __attribute__((may_alias));
constexpr uintptr_t kWordMask = sizeof(Word) - 1;

bool co_aligned(const void *a, const void *b) {
  return ((reinterpret_cast<uintptr_t>(a) ^ reinterpret_cast<uintptr_t>(b)) & kWordMask) == 0;
}

bool word_aligned(const void *p) { return (reinterpret_cast<uintptr_t>(p) & kWordMask) == 0; }

// Four aligned words, all loaded before any is stored, so the step is
// right for overlapping buffers in either direction.
inline void move_four_words(unsigned char *d, const unsigned char *s) {
  auto *sw = reinterpret_cast<const Word *>(s);
  Word w0 = sw[0], w1 = sw[1], w2 = sw[2], w3 = sw[3];
  auto *dw = reinterpret_cast<Word *>(d);
  dw[0] = w0;
  dw[1] = w1;
  dw[2] = w2;
  dw[3] = w3;
}

// Front to back: right for a destination below an overlapping source.
void copy_forward(unsigned char *d, const unsigned char *s, size_t n) {
  if (co_aligned(d, s)) {
    for (; n != 0 && !word_aligned(d); --n) *d++ = *s++;
    for (; n >= 4 * sizeof(Word); n -= 4 * sizeof(Word)) {
      move_four_words(d, s);
      d += 4 * sizeof(Word);
      s += 4 * sizeof(Word);
    }
    for (; n >= sizeof(Word); n -= sizeof(Word)) {
      *reinterpret_cast<Word *>(d) = *reinterpret_cast<const Word *>(s);
      d += sizeof(Word);
      s += sizeof(Word);
    }
  }
  for (; n != 0; --n) *d++ = *s++;
}

// Back to front, from d + n and s + n down, for a destination above an
// overlapping source.
void copy_backward(unsigned char *d, const unsigned char *s, size_t n) {
  d += n;
  s += n;
  if (co_aligned(d, s)) {
    for (; n != 0 && !word_aligned(d); --n) *--d = *--s;
    for (; n >= 4 * sizeof(Word); n -= 4 * sizeof(Word)) {
      d -= 4 * sizeof(Word);
      s -= 4 * sizeof(Word);
      move_four_words(d, s);
    }
    for (; n >= sizeof(Word); n -= sizeof(Word)) {
      d -= sizeof(Word);
      s -= sizeof(Word);
      *reinterpret_cast<Word *>(d) = *reinterpret_cast<const Word *>(s);
    }
  }
  for (; n != 0; --n) *--d = *--s;
}

} // namespace

void *LIB_ROUTINE(memcpy)(void *dest, const void *src, size_t n) {
  copy_forward(static_cast<unsigned char *>(dest), static_cast<const unsigned char *>(src), n);
  return dest;
}

void *LIB_ROUTINE(memmove)(void *dest, const void *src, size_t n) {
  auto *d = static_cast<unsigned char *>(dest);
  auto *s = static_cast<const unsigned char *>(src);
  if (d <= s || d >= s + n) {
    copy_forward(d, s, n);
  } else {
    copy_backward(d, s, n);
  }
  return dest;
}

void *LIB_ROUTINE(memset)(void *dest, int value, size_t n) {
  auto *d = static_cast<unsigned char *>(dest);
  auto byte = static_cast<unsigned char>(value);
  for (; n != 0 && !word_aligned(d); --n) *d++ = byte;
  Word word = 0x01010101u * byte;
  for (; n >= sizeof(Word); n -= sizeof(Word)) {
    *reinterpret_cast<Word *>(d) = word;
    d += sizeof(Word);
  }
  for (; n != 0; --n) *d++ = byte;
  return dest;
}

int LIB_ROUTINE(memcmp)(const void *a, const void *b, size_t n) {
  auto *p = static_cast<const unsigned char *>(a);
  auto *q = static_cast<const unsigned char *>(b);
  for (; n; --n, ++p, ++q) {
    if (*p != *q) return *p < *q ? -1 : 1;
  }
  return 0;
}

void *LIB_ROUTINE(memchr)(const void *s, int c, size_t n) {
  auto *p = static_cast<const unsigned char *>(s);
  for (; n; --n, ++p) {
    if (*p == static_cast<unsigned char>(c)) return const_cast<unsigned char *>(p);
  }
  return nullptr;
}
