// Files that the boot tests start QEMU with: boot images of the test kernel
// at chosen sizes, device trees compiled from source text, and a small
// trampoline that enters an image with chosen r1 and r2, as a boot loader
// would, when QEMU's own loader must stay out of the way.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tools/test_kernel_size/test_kernel_image.h"

// The test kernel padded to `size` bytes (0: as built), in a boot image.
// Images are built once per size and options in each test program.
std::string boot_image_of_test_kernel(uint32_t size = 0,
                                      const std::vector<std::string> &mkimage_options = {});

// The kernel file `kernel` in a boot image, built once per file and options
// in each test program. Images of different files or options may be built
// from several threads at once.
std::string boot_image_of_kernel(const std::string &kernel,
                                 const std::vector<std::string> &mkimage_options = {});

// The test kernel itself at `size` bytes (0: as built).
std::string test_kernel_file(uint32_t size = 0,
                             TestKernelPadding padding = TestKernelPadding::varied);

// A copy of `image` with the byte at `offset` inverted.
std::string corrupted_copy(const std::string &image, uint32_t offset, const std::string &name);

// The linked image's symbol values, read from its ELF beside it.
std::map<std::string, uint32_t> image_symbols(const std::string &image);

// Where an image that runs from a 32-byte boundary runs after it has copied
// itself past a kernel ending at `kernel_end`: its restart point lands on the
// 256-byte boundary at or below kernel_end + 0x900.
uint32_t relocated_image_base(const std::string &image, uint32_t kernel_end);

// `count` little-endian words of the image file from `offset` on.
std::vector<uint32_t> image_words(const std::string &image, uint32_t offset, uint32_t count);

// Writes `bytes` as the fixture file `name`; returns its path.
std::string fixture_file(const std::vector<uint8_t> &bytes, const std::string &name);

// Compiles device-tree source text with dtc, with any further dtc options
// (such as an output version); returns the blob's path.
std::string compile_device_tree(const std::string &source, const std::string &name,
                                const std::vector<std::string> &dtc_options = {});

// Code that sets r0 = 0, r1 = `machine`, r2 = `boot_data` and jumps to
// `entry`, to be placed with QEMU's generic loader.
std::string trampoline(uint32_t machine, uint32_t boot_data, uint32_t entry,
                       const std::string &name);

std::vector<uint8_t> read_bytes(const std::string &path);
// Throws std::runtime_error when the file cannot be written.
void write_bytes(const std::string &path, const std::vector<uint8_t> &bytes);
