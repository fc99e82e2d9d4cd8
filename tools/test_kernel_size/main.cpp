// test_kernel_size: pads the test kernel to a given size and stores the
// image size and checksum that it checks at entry.
//
//   test_kernel_size --kernel FILE --output FILE [--size BYTES]
//
// Without --size the kernel keeps its linked size (the build seals it so).
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib/parse_unsigned.h"
#include "tools/test_kernel_size/test_kernel_image.h"

namespace {

[[noreturn]] void usage() {
  std::cerr << "usage: test_kernel_size --kernel FILE --output FILE [--size BYTES]\n";
  std::exit(2);
}

uint32_t parse_size(const char *text) {
  const char *end;
  uint64_t value = parse_unsigned(text, &end, 0);
  if (end == text || *end || value > UINT32_MAX) {
    std::cerr << "test_kernel_size: not a size: " << text << "\n";
    std::exit(2);
  }
  return uint32_t(value);
}

}  // namespace

int main(int argc, char **argv) {
  std::string kernel_path, output_path;
  bool size_given = false;
  uint32_t size = 0;
  for (int i = 1; i < argc; i += 2) {
    if (i + 1 >= argc) usage();
    std::string arg = argv[i];
    if (arg == "--kernel") kernel_path = argv[i + 1];
    else if (arg == "--output") output_path = argv[i + 1];
    else if (arg == "--size") size = parse_size(argv[i + 1]), size_given = true;
    else usage();
  }
  if (kernel_path.empty() || output_path.empty()) usage();
  try {
    std::ifstream in(kernel_path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + kernel_path);
    std::vector<uint8_t> kernel{std::istreambuf_iterator<char>(in), {}};
    if (!size_given) size = test_kernel_linked_size(kernel);
    std::vector<uint8_t> image = size_test_kernel(kernel, size);
    std::ofstream out(output_path, std::ios::binary);
    out.write(reinterpret_cast<const char *>(image.data()), std::streamsize(image.size()));
    if (!out) throw std::runtime_error("cannot write " + output_path);
  } catch (const std::exception &e) {
    std::cerr << "test_kernel_size: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
