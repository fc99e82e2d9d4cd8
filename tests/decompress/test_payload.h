// The payload bounds that the image's link provides on the target, for the
// host tests: payload_start and payload_end frame a fixed region, whose
// beginning holds the XZ stream under test and whose last 4 bytes hold the
// size word. The bytes in between lie behind the stream's footer, which the
// decoder never reads past.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kPayloadCapacity = 1u << 20;

void place_payload(const Bytes &stream, uint32_t size_word);

// Bytes shaped a little like Arm code, compressible but not trivially.
Bytes sample_kernel(size_t size);
