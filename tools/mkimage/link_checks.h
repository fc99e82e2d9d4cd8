#pragma once

#include <string>

// Checks the linked boot image (ELF with its relocations kept): the global
// offset table opens the writable data and holds exactly the decompression
// stage's words and libfdt's stack-guard slot, each once; .got.plt is all
// zero; and no other word of code or data holds an absolute address, since
// nothing but the GOT fix-up relocates the image. Throws std::runtime_error
// with what is wrong.
void check_linked_image(const std::string &elf_path);
