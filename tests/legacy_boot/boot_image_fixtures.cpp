#include "tests/legacy_boot/boot_image_fixtures.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

#include "tests/harness/host_program.h"

namespace fs = std::filesystem;

namespace {

std::string fixture_path(const std::string &name) {
  fs::create_directories(FIXTURE_DIR);
  return std::string(FIXTURE_DIR) + "/" + name;
}

// Fixtures that depend on the build are made afresh once in each test
// program, so that a boot program or test kernel rebuilt since an earlier
// run is the one that boots. They are written under a name of this
// process's own and then renamed into place, so that test programs running
// side by side never see a half-written file.
// Fixtures of different names may be made from several threads at once.
bool made_in_this_run(const std::string &path) {
  static std::mutex guard;
  static std::set<std::string> made;
  std::lock_guard<std::mutex> lock(guard);
  return !made.insert(path).second;
}

std::string private_name(const std::string &path) {
  return path + ".tmp" + std::to_string(getpid());
}

// A file name from the kernel's own name and the builder's options.
std::string key_for(const std::string &kernel, const std::vector<std::string> &options) {
  std::string key = "image-of-" + fs::path(kernel).filename().string();
  for (const auto &o : options)
    for (char c : o) key += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return key;
}

}  // namespace

void write_bytes(const std::string &path, const std::vector<uint8_t> &bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<uint8_t> read_bytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string test_kernel_file(uint32_t size, TestKernelPadding padding) {
  if (size == 0) return TEST_KERNEL;
  const char *kind = padding == TestKernelPadding::repeated ? "-repeated" : "";
  std::string path = fixture_path("test-kernel-" + std::to_string(size) + kind + ".bin");
  if (made_in_this_run(path)) return path;
  write_bytes(private_name(path), size_test_kernel(read_bytes(TEST_KERNEL), size, padding));
  fs::rename(private_name(path), path);
  return path;
}

std::string boot_image_of_kernel(const std::string &kernel, const std::vector<std::string> &options) {
  std::string path = fixture_path(key_for(kernel, options) + ".img");
  if (made_in_this_run(path)) return path;
  const std::string made = private_name(path);
  std::vector<std::string> argv = {MKIMAGE, "--kernel", kernel};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.insert(argv.end(), {"--output", made});
  run_program(argv);
  fs::rename(made + ".elf", path + ".elf");
  fs::rename(made, path);
  return path;
}

std::string boot_image_of_test_kernel(uint32_t size, const std::vector<std::string> &options) {
  return boot_image_of_kernel(test_kernel_file(size), options);
}

std::string corrupted_copy(const std::string &image, uint32_t offset, const std::string &name) {
  auto bytes = read_bytes(image);
  bytes.at(offset) ^= 0xff;
  return fixture_file(bytes, name);
}

std::map<std::string, uint32_t> image_symbols(const std::string &image) {
  return elf_symbols(image + ".elf");
}

uint32_t relocated_image_base(const std::string &image, uint32_t kernel_end) {
  constexpr uint32_t RELOCATION_MARGIN = 0x900;
  return ((kernel_end + RELOCATION_MARGIN) & ~0xffu) - image_symbols(image).at("relocation_restart");
}

std::vector<uint32_t> image_words(const std::string &image, uint32_t offset, uint32_t count) {
  auto bytes = read_bytes(image);
  std::vector<uint32_t> words;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t *b = &bytes.at(offset + 4 * i + 3) - 3;
    words.push_back(b[0] | b[1] << 8 | b[2] << 16 | uint32_t(b[3]) << 24);
  }
  return words;
}

std::string fixture_file(const std::vector<uint8_t> &bytes, const std::string &name) {
  std::string path = fixture_path(name);
  write_bytes(path, bytes);
  return path;
}

std::string compile_device_tree(const std::string &source, const std::string &name,
                                const std::vector<std::string> &dtc_options) {
  std::string dts = fixture_path(name + ".dts"), dtb = fixture_path(name + ".dtb");
  std::ofstream(dts) << source;
  std::vector<std::string> command = {DTC, "-I", "dts", "-O", "dtb", "-o", dtb};
  command.insert(command.end(), dtc_options.begin(), dtc_options.end());
  command.push_back(dts);
  run_program(command);
  return dtb;
}

std::string trampoline(uint32_t machine, uint32_t boot_data, uint32_t entry,
                       const std::string &name) {
  const uint32_t words[] = {
      0xe3a00000,  // mov r0, #0
      0xe59f1004,  // ldr r1, [pc, #4]   (machine)
      0xe59f2004,  // ldr r2, [pc, #4]   (boot data)
      0xe59ff004,  // ldr pc, [pc, #4]   (entry)
      machine, boot_data, entry,
  };
  std::vector<uint8_t> bytes;
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
  return fixture_file(bytes, name + ".bin");
}
