// Surgery on .xz streams for tests: locate structures and re-seal their
// CRCs (with liblzma's CRC-32) after a field was changed.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

using Bytes = std::vector<uint8_t>;

// Offset of the index (its indicator byte), from the footer's backward size.
size_t index_offset(const Bytes &stream);
// Writes the CRC-32 of stream[start, end) into the 4 bytes at crc_at.
void reseal(Bytes &stream, size_t start, size_t end, size_t crc_at);
// The first block header begins at 12 and is (byte + 1) * 4 long.
constexpr size_t kFirstBlockHeader = 12;
size_t first_block_header_size(const Bytes &stream);
