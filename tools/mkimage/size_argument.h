#pragma once

#include <cstdint>
#include <string>

// Reads a size given on the command line: decimal, or hexadecimal after
// "0x", within 32 bits. A decimal number with a leading zero is refused,
// since it reads as octal to some tools and as decimal to others. Throws
// std::runtime_error naming the option, the text and what is wrong.
uint32_t parse_size_argument(const std::string &option, const std::string &text);
