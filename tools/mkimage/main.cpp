// mkimage: turns a kernel image into a boot image.
//
//   mkimage [--kernel FILE] [--bss-size N] [--config boot-link.cfg]
//           [--test-heap-size N] --output IMAGE
//
// The kernel is compressed into the payload, linked behind the boot program
// with the layout script, checked, and written as a flat file (IMAGE) with
// the linked ELF beside it (IMAGE.elf). Without --kernel the project's test
// kernel is used. An empty kernel or one that is not a regular file, an
// IMAGE in a folder that does not exist, an output that is a folder and an
// output that is the kernel itself are refused before anything is written.
// Everything is written in a work folder of this run's own beside IMAGE and
// renamed into place when complete, so that IMAGE and IMAGE.elf appear whole
// or not at all; a build that fails or is stopped by SIGINT, SIGTERM or
// SIGHUP stops the tools it started and leaves none of its files behind.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/mkimage/compress_kernel.h"
#include "tools/mkimage/kernel_file.h"
#include "tools/mkimage/link_checks.h"
#include "tools/mkimage/output_files.h"
#include "tools/mkimage/run_program.h"
#include "tools/mkimage/size_argument.h"
#include "tools/mkimage/stop_signals.h"
#include "tools/mkimage/work_folder.h"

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

uint64_t parse_size(const std::string &option, const char *text) {
  try {
    return parse_size_argument(option, text);
  } catch (const std::exception &e) {
    std::cerr << "mkimage: " << e.what() << "\n";
    std::exit(2);
  }
}

Options parse_args(int argc, char **argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (i + 1 >= argc) usage();
    const char *value = argv[++i];
    if (arg == "--kernel") o.kernel = value;
    else if (arg == "--bss-size") o.bss_size = parse_size(arg, value), o.bss_size_given = true;
    else if (arg == "--config") o.config = value;
    else if (arg == "--test-heap-size") o.test_heap_size = parse_size(arg, value);
    else if (arg == "--output") o.output = value;
    else usage();
  }
  if (o.output.empty()) usage();
  return o;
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

// What a stopped or failed build leaves: nothing of its own.
void remove_own_files() {
  stop_running_tool();
  remove_work_folder();
}

}  // namespace

int main(int argc, char **argv) {
  Options o = parse_args(argc, argv);
  const OutputFiles files(o.output);
  clean_up_on_stop_signals(remove_own_files);
  try {
    auto config = read_link_config(o.config);
    std::vector<uint8_t> kernel = read_kernel(o.kernel);
    if (kernel.empty()) throw std::runtime_error("the kernel " + o.kernel + " is empty");
    check_output_files(files, o.kernel);
    uint64_t bss = o.bss_size_given ? o.bss_size : default_bss_size(o);
    if (kernel.size() + bss > UEFI_KERNEL_REGION)
      std::cerr << "mkimage: warning: the kernel needs " << kernel.size() + bss
                << " bytes with its zero-initialised data, more than the " << UEFI_KERNEL_REGION
                << " that a UEFI boot reserves for it\n";

    make_work_folder(files.image);
    write_file(work_file(WorkFile::payload), make_payload(kernel));
    // Stripped of the symbols that objcopy names after the input's path,
    // which holds the work folder's random name: nothing uses them.
    run_program({config["objcopy"], "-I", "binary", "-O", "elf32-littlearm", "-B", "arm",
                 "--strip-all", "--rename-section",
                 ".data=.payload,alloc,load,readonly,data,contents", work_file(WorkFile::payload),
                 work_file(WorkFile::payload_object)});
    // The symbols come before the script, which tests whether they are defined.
    std::vector<std::string> link = {config["ld"],
                                     "--defsym=kernel_bss_size=" + std::to_string(bss)};
    if (o.test_heap_size)
      link.push_back("--defsym=test_boot_heap_size=" + std::to_string(o.test_heap_size));
    link.insert(link.end(),
                {"-T", path_argument(config["script"]), "--emit-relocs", "--gc-sections",
                 "--no-undefined", "-z", "noexecstack", "-o", work_file(WorkFile::elf),
                 "--whole-archive", path_argument(config["program"]), "--no-whole-archive",
                 work_file(WorkFile::payload_object), path_argument(config["libfdt"]),
                 path_argument(config["libgcc"])});
    run_program(link);
    check_linked_image(work_file(WorkFile::elf));
    run_program(
        {config["objcopy"], "-O", "binary", work_file(WorkFile::elf), work_file(WorkFile::image)});
    place_output_files(files);
    remove_work_folder();
  } catch (const std::exception &e) {
    std::cerr << "mkimage: " << e.what() << "\n";
    remove_own_files();
    return 1;
  }
  return 0;
}
