// Runs the reference encoder (the xz command of xz-utils) with a fixed
// argument list on a byte string, through files, without a shell.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// xz ARGS... --stdout on a file holding input; fails the test on error.
Bytes xz_compress(const Bytes &input, const std::vector<std::string> &args);
