// Streams made by the reference XZ encoder (the xz command of XZ Utils).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// data compressed by `xz --format=xz --stdout OPTIONS`.
std::vector<uint8_t> xz_compress(const std::vector<uint8_t> &data, const std::string &options);

// The options that give the payload's form: Arm branch filter, LZMA2, CRC32.
extern const char kPayloadOptions[];
