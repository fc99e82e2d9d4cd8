// A reader of the boot image's bytes as a PE/COFF loader sees them, written
// for the layout test alone: it shares nothing with the image builder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PeSection {
  std::string name;
  uint32_t virtual_size, virtual_address, raw_size, raw_pointer;
  uint32_t relocations_pointer, line_numbers_pointer;
  uint16_t relocation_count, line_number_count;
  uint32_t characteristics;
};

class PeImage {
 public:
  explicit PeImage(std::vector<uint8_t> bytes);

  uint32_t word(uint32_t offset) const;
  uint16_t half(uint32_t offset) const;
  uint8_t byte(uint32_t offset) const;
  size_t size() const { return bytes_.size(); }
  const std::vector<uint8_t> &bytes() const { return bytes_; }

  // From the headers, located through e_lfanew.
  uint32_t pe_offset() const { return word(0x3c); }
  uint32_t optional_header() const { return pe_offset() + 24; }
  std::vector<PeSection> sections() const;

 private:
  std::vector<uint8_t> bytes_;
};
