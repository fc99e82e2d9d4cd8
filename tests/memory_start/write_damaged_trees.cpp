// write_damaged_trees DIR: writes each damaged tree of the host tests to
// DIR/NAME.dtb, as seeds for the fuzzer.
#include <fstream>
#include <iostream>

#include "tests/memory_start/damaged_trees.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    std::cerr << "usage: write_damaged_trees DIR\n";
    return 2;
  }
  for (const DamagedTree &t : damaged_trees()) {
    const std::string path = std::string(argv[1]) + "/" + t.name + ".dtb";
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(t.blob.data()), std::streamsize(t.blob.size()));
    if (!out) {
      std::cerr << "write_damaged_trees: cannot write " << path << "\n";
      return 1;
    }
  }
  return 0;
}
