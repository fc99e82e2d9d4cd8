// The RAM disk that the boot tests hand to the firmware and the test kernel
// checks in place: a 16-byte header, then filler. Header fields are
// little-endian: the magic, the disk's whole length in bytes (header
// included) and the checksum of every byte behind the header. A disk cut
// short, moved in pieces or loaded over shows as a wrong length or checksum.
#pragma once

#include <stdint.h>

constexpr uint32_t RAM_DISK_HEADER_SIZE = 16;
constexpr uint8_t RAM_DISK_MAGIC[8] = {'V', 'E', 'L', 'T', 'O', '-', 'R', 'D'};
constexpr uint32_t RAM_DISK_LENGTH_OFFSET = 8, RAM_DISK_CHECKSUM_OFFSET = 12;

// FNV-1a over the bytes: any one changed byte changes the result.
inline uint32_t ram_disk_checksum(const volatile uint8_t *bytes, uint32_t count) {
  uint32_t sum = 0x811c9dc5;
  for (uint32_t i = 0; i < count; ++i) sum = (sum ^ bytes[i]) * 0x01000193;
  return sum;
}
