// mkimage: turns a kernel image into a boot image.
//
//   mkimage [--kernel FILE] [--bss-size N] [--config boot-link.cfg]
//           [--test-heap-size N] --output IMAGE
//
// The kernel is compressed into the payload, linked behind the boot program
// with the layout script, checked, and written as a flat file (IMAGE) with
// the linked ELF beside it (IMAGE.elf). Without --kernel the project's test
// kernel is used. An empty kernel, an IMAGE in a folder that does not exist
// and an output that is the kernel itself are refused before anything is
// written; a build that fails leaves none of its files behind.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "lib/parse_unsigned.h"
#include "tools/mkimage/compress_kernel.h"
#include "tools/mkimage/link_checks.h"
#include "tools/mkimage/output_files.h"
#include "tools/mkimage/run_program.h"

namespace fs = std::filesystem;

namespace {

// What the UEFI road reserves for the kernel and its zero-initialised data.
constexpr uint64_t UEFI_KERNEL_REGION = (32u << 20) - 0x5000;

struct Options {
  std::string kernel = DEFAULT_KERNEL;
  std::string config = DEFAULT_LINK_CONFIG;
  std::string output;
  uint64_t bss_size = 0;
  bool bss_size_given = false;
  // A boot heap other than the standard 64 KiB, only for images that test
  // the decoder's allocation failure.
  uint64_t test_heap_size = 0;
};

[[noreturn]] void usage() {
  std::cerr << "usage: mkimage [--kernel FILE] [--bss-size N] [--config FILE] "
               "[--test-heap-size N] --output IMAGE\n";
  std::exit(2);
}

uint64_t parse_size(const char *text) {
  const char *end;
  uint64_t value = parse_unsigned(text, &end, 0);
  if (end == text || *end || value > UINT32_MAX) {
    std::cerr << "mkimage: not a size: " << text << "\n";
    std::exit(2);
  }
  return value;
}

Options parse_args(int argc, char **argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (i + 1 >= argc) usage();
    const char *value = argv[++i];
    if (arg == "--kernel") o.kernel = value;
    else if (arg == "--bss-size") o.bss_size = parse_size(value), o.bss_size_given = true;
    else if (arg == "--config") o.config = value;
    else if (arg == "--test-heap-size") o.test_heap_size = parse_size(value);
    else if (arg == "--output") o.output = value;
    else usage();
  }
  if (o.output.empty()) usage();
  return o;
}

std::vector<uint8_t> read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const fs::path &path, const std::vector<uint8_t> &bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

std::map<std::string, std::string> read_link_config(const std::string &path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read the link configuration " + path);
  std::map<std::string, std::string> config;
  for (std::string line; std::getline(in, line);) {
    auto eq = line.find('=');
    if (eq != std::string::npos) config[line.substr(0, eq)] = line.substr(eq + 1);
  }
  for (const char *key : {"ld", "objcopy", "script", "program", "libfdt", "libgcc"})
    if (config[key].empty()) throw std::runtime_error(path + " lacks " + key);
  return config;
}

// The test kernel states the zero-initialised size it needs in a file beside it.
uint64_t default_bss_size(const Options &o) {
  std::ifstream in(o.kernel + ".bss-size");
  uint64_t size = 0;
  if (in) in >> size;
  return size;
}

}  // namespace

int main(int argc, char **argv) {
  Options o = parse_args(argc, argv);
  const OutputFiles files(o.output);
  BuildProgress progress = BuildProgress::nothing_written;
  try {
    auto config = read_link_config(o.config);
    std::vector<uint8_t> kernel = read_file(o.kernel);
    if (kernel.empty()) throw std::runtime_error("the kernel " + o.kernel + " is empty");
    check_output_files(files, o.kernel);
    uint64_t bss = o.bss_size_given ? o.bss_size : default_bss_size(o);
    if (kernel.size() + bss > UEFI_KERNEL_REGION)
      std::cerr << "mkimage: warning: the kernel needs " << kernel.size() + bss
                << " bytes with its zero-initialised data, more than the " << UEFI_KERNEL_REGION
                << " that a UEFI boot reserves for it\n";
    std::vector<uint8_t> payload = make_payload(kernel);

    make_work_folder(files);
    progress = BuildProgress::work_folder;
    write_file(files.payload, payload);
    run_program({config["objcopy"], "-I", "binary", "-O", "elf32-littlearm", "-B", "arm",
                 "--rename-section", ".data=.payload,alloc,load,readonly,data,contents",
                 files.payload.string(), files.payload_object.string()});
    // The symbols come before the script, which tests whether they are defined.
    std::vector<std::string> link = {config["ld"], "--defsym=kernel_bss_size=" + std::to_string(bss)};
    if (o.test_heap_size)
      link.push_back("--defsym=test_boot_heap_size=" + std::to_string(o.test_heap_size));
    link.insert(link.end(), {"-T", config["script"], "--emit-relocs", "--gc-sections",
                             "--no-undefined", "-z", "noexecstack", "-o", files.elf.string(),
                             "--whole-archive", config["program"], "--no-whole-archive",
                             files.payload_object.string(), config["libfdt"], config["libgcc"]});
    progress = BuildProgress::elf;
    run_program(link);
    check_linked_image(files.elf.string());
    progress = BuildProgress::image;
    run_program({config["objcopy"], "-O", "binary", files.elf.string(), files.image.string()});
    fs::remove_all(files.work);
  } catch (const std::exception &e) {
    std::cerr << "mkimage: " << e.what() << "\n";
    remove_failed_build(files, progress);
    return 1;
  }
  return 0;
}
