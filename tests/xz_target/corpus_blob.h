// The files that the host side of the target decoder test and its
// semihosting program exchange. All words are little-endian 32-bit.
//
// Corpus (host to target): the stream count, then per stream its size, the
// size of the output buffer to decode it into, and its bytes, padded with
// zeros to a whole word.
//
// Results (target to host), per stream in corpus order and for each stream
// per start of its output buffer (offsets 0 to kOutputOffsets - 1 from a
// word boundary; 0 is the boot program's case): accepted (1 when the decoder
// reported the whole stream decoded and verified, else 0), the bytes it
// reported as written, the guard bytes found changed before the buffer and
// those found changed after it; then, for an accepted stream only, its
// output: the reported bytes, at most the buffer's size.
#pragma once

#include <stdint.h>

namespace xz_target {

constexpr uint32_t kOutputOffsets = 4;
constexpr uint32_t kResultWords = 4;

} // namespace xz_target
