// check_pc_relative OBJECT_LIST: every object named in the list (one path a
// line) is code that runs before the image's addresses are fixed up, so it
// must reach everything relative to the program counter. It fails when such
// an object reads an address from the global offset table or stores an
// absolute address in code or data, naming each offending relocation.
#include <fstream>
#include <iostream>
#include <string>

#include "tools/elf/elf32_file.h"

namespace {

bool reads_global_offset_table(uint32_t type) {
  return type == R_ARM_GOT_BREL || type == R_ARM_GOT_PREL || type == R_ARM_GOT_ABS ||
         type == R_ARM_GOT_BREL12;
}

int check_object(const std::string &path) {
  Elf32File object(path);
  int faults = 0;
  for (const ElfRelocation &r : object.relocations()) {
    const ElfSection &target = object.sections().at(r.target_section);
    bool absolute = r.type == R_ARM_ABS32 && (target.flags & SHF_ALLOC_FLAG);
    if (!reads_global_offset_table(r.type) && !absolute) continue;
    std::cerr << path << ": " << (absolute ? "absolute address of " : "GOT entry for ")
              << r.symbol << " in " << target.name << "\n";
    ++faults;
  }
  return faults;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::cerr << "usage: check_pc_relative OBJECT_LIST\n";
    return 2;
  }
  std::ifstream list(argv[1]);
  if (!list) {
    std::cerr << "check_pc_relative: cannot read " << argv[1] << "\n";
    return 2;
  }
  int objects = 0, faults = 0;
  try {
    for (std::string path; std::getline(list, path);)
      if (!path.empty()) faults += check_object(path), ++objects;
  } catch (const std::exception &e) {
    std::cerr << "check_pc_relative: " << e.what() << "\n";
    return 2;
  }
  if (objects == 0) {
    std::cerr << "check_pc_relative: the list names no object\n";
    return 2;
  }
  std::cout << objects << " objects checked, " << faults << " faults\n";
  return faults ? 1 : 0;
}
