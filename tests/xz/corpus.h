// Inputs for the decoder tests and the benchmark, made on the spot and the
// same in every run.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

Bytes random_bytes(size_t size, uint32_t seed);
// Words with spaces, punctuation and line breaks.
Bytes text(size_t size, uint32_t seed);
// Runs of one byte value, from 1 byte to 300 KiB long.
Bytes long_runs();
// A random 8 KiB piece repeated, now and then with a byte changed, so that
// the encoder emits matches of the longest length.
Bytes long_matches(size_t size);
Bytes read_file(const std::string &path);
// Like a kernel image: Arm machine code interleaved with text. The pieces
// of code are used in turn; when they run out they are used again with
// the offsets of some BL instructions varied, as relinking would.
Bytes kernel_like(const std::vector<Bytes> &code_pieces, size_t size);
