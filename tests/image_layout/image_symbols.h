// The linked image's symbols, as binutils' nm lists them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

std::map<std::string, uint32_t> read_symbols(const std::string &elf_path);

// Runs a program with a fixed argument list; true when it exits with 0.
bool run(const std::vector<std::string> &argv, std::string *output = nullptr);
