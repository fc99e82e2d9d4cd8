/*
 * Assembles little-endian fields byte by byte from the owned buffer, so a header that points past
 * the end throws std::out_of_range from byte().
 */
#include "tests/image_layout/pe_image.h"

#include <stdexcept>

PeImage::PeImage(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {
  if (bytes_.size() < 0x1000) throw std::runtime_error("image shorter than its headers");
}

uint8_t PeImage::byte(uint32_t offset) const { return bytes_.at(offset); }

uint16_t PeImage::half(uint32_t offset) const {
  return static_cast<uint16_t>(byte(offset) | byte(offset + 1) << 8);
}

uint32_t PeImage::word(uint32_t offset) const {
  // Widened before the shift: a high half of 0x8000 or more would not fit a signed int.
  return half(offset) | uint32_t{half(offset + 2)} << 16;
}

std::vector<PeSection> PeImage::sections() const {
  uint32_t count = half(pe_offset() + 6);
  // The table follows the optional header, whose size varies: e_lfanew 0x80 and size 0xe0 give
  // 0x80 + 24 + 0xe0 = 0x178.
  uint32_t table = optional_header() + half(pe_offset() + 20);
  std::vector<PeSection> out;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t e = table + 40 * i;
    PeSection s;
    // An eight-character name fills its field and has no NUL.
    for (uint32_t c = 0; c < 8 && byte(e + c); ++c) s.name += static_cast<char>(byte(e + c));
    s.virtual_size = word(e + 8);
    s.virtual_address = word(e + 12);
    s.raw_size = word(e + 16);
    s.raw_pointer = word(e + 20);
    s.relocations_pointer = word(e + 24);
    s.line_numbers_pointer = word(e + 28);
    s.relocation_count = half(e + 32);
    s.line_number_count = half(e + 34);
    s.characteristics = word(e + 36);
    out.push_back(s);
  }
  return out;
}
