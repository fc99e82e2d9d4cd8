// check_armv4_legacy_road IMAGE.elf: fails, naming each routine and
// instruction, when code that the legacy road can execute on an ARMv4 core
// holds an instruction newer than ARMv4, or when the road takes a computed
// branch the check cannot follow (see legacy_road_check.h for what counts
// as reachable).
#include <cstdio>
#include <iostream>

#include "tools/check_armv4/legacy_road_check.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::cerr << "usage: check_armv4_legacy_road IMAGE.elf\n";
    return 2;
  }
  try {
    std::vector<NewerInstruction> found = newer_instructions_on_legacy_road(Elf32File(argv[1]));
    for (const NewerInstruction &n : found) {
      char line[64];
      std::snprintf(line, sizeof line, "%08x: %08x ", n.address, n.word);
      std::cerr << line << n.routine << ": " << n.what << "\n";
    }
    std::cout << found.size()
              << " instructions newer than ARMv4 or branches the check cannot follow on the legacy road\n";
    return found.empty() ? 0 : 1;
  } catch (const std::exception &e) {
    std::cerr << "check_armv4_legacy_road: " << e.what() << "\n";
    return 2;
  }
}
