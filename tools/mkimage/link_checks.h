#pragma once

#include <string>

// Checks the linked boot image (ELF with its relocations kept): the global
// offset table holds exactly the decompression stage's words and libfdt's
// stack-guard slot, each once. Throws std::runtime_error with what is wrong.
void check_global_offset_table(const std::string &elf_path);
