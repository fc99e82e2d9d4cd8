// Decoding on the target, counted in instructions: the boot program's
// decoder and Debian's armel liblzma decode the same streams (linked Arm
// code compressed as the image builder does) in semihosting programs under
// QEMU with -icount shift=0. Prints instructions per output byte of both,
// their ratio, the decoder's heap peak and the boot image's section sizes
// beside the reference layout's. Figures, not a verdict.
#include <stdio.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/harness/host_program.h"
#include "tests/harness/semihosting_program.h"
#include "tests/xz/corpus.h"
#include "tools/mkimage/compress_kernel.h"

namespace {

namespace fs = std::filesystem;

// One input of the benchmark, kept uncompressed: main compresses it, and the original serves both
// as the decoders' check and as the byte count that the figures are divided by.
struct Stream {
  std::string name;
  Bytes original;
};

// What one QEMU run reported. A heap peak of -1 means that the decoder does not know it, as with
// liblzma.
struct Decoding {
  uint64_t instructions = 0;
  long heap_peak = -1;
};

// Sizes of the reference layout.
constexpr uint32_t kReferenceCode = 0xba28;
constexpr uint32_t kReferenceReadOnly = 0x1042;
constexpr uint32_t kReferenceData = 0x200;
constexpr uint32_t kReferenceBss = 0x418;

void write_file(const fs::path &path, const uint8_t *data, size_t size) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

// The fetch script has to run first, as both files are read from below the folder that is passed
// to it.
std::vector<Stream> make_streams(const fs::path &code_dir) {
  run_program({FETCH_SCRIPT, code_dir.string()});
  Bytes library = read_file((code_dir / "root/usr/lib/arm-linux-gnueabi/libstdc++.so.6").string());
  Bytes program = read_file((code_dir / "root/bin/busybox").string());
  return {
      {"kernel-like (both, with text), 8 MiB", kernel_like({library, program}, size_t{8} << 20)},
      {"libstdc++.so.6 (armel)", library},
      {"busybox, static (armel)", program},
  };
}

// Runs one decoder on one stream. The decoding program prints its figures only after its output
// has matched the original, so finding that line is also the proof of a correct decoding; without
// it the program's own output becomes the error.
Decoding decode_under_qemu(const std::string &program, const fs::path &stream,
                           const fs::path &original) {
  std::string output =
      run_program(semihosting_command(program, {stream.string(), original.string()}));
  std::smatch m;
  // The minus sign is allowed for the heap peak alone, for the decoder that reports -1.
  if (!std::regex_search(output, m, std::regex(R"(instructions (\d+), heap peak (-?\d+))")))
    throw std::runtime_error(program + ": " + output);
  return {std::stoull(m[1].str()), std::stol(m[2].str())};
}

// Both sizes become signed before the subtraction, so that a smaller image shows as negative:
// 0xba00 against 0xba28 prints -40.
void print_size(const char *what, uint32_t size, uint32_t reference) {
  printf("  %-22s 0x%05x  (reference 0x%05x, %+d bytes)\n", what, size, reference,
         static_cast<int>(size) - static_cast<int>(reference));
}

void print_image_sizes(const std::string &elf) {
  auto symbols = elf_symbols(elf);
  // A missing symbol throws, since a default of 0 would pass for a plausible size.
  auto at = [&](const char *name) {
    auto it = symbols.find(name);
    if (it == symbols.end()) throw std::runtime_error(elf + " lacks " + std::string(name));
    return it->second;
  };
  // Sizes are differences of symbol addresses, so padding between the two symbols counts too.
  uint32_t code = at("code_end") - at("legacy_entry");
  uint32_t read_only = at("rodata_end") - at("rodata_start");
  printf("boot image %s:\n", elf.c_str());
  print_size("code", code, kReferenceCode);
  print_size("read-only data", read_only, kReferenceReadOnly);
  print_size("code + read-only data", code + read_only, kReferenceCode + kReferenceReadOnly);
  print_size("data (file part)", at("image_end") - at("got_start"), kReferenceData);
  print_size("bss", at("bss_end") - at("bss_start"), kReferenceBss);
}

} // namespace

int main() {
  try {
    fs::path work = WORK_DIR;
    std::vector<Stream> streams = make_streams(work / "linked-code");
    printf("%-38s %10s %10s %10s %7s\n", "stream (Arm filter, LZMA2 9e, CRC32)", "bytes",
           "velto i/B", "liblzma i/B", "ratio");
    // The last row divides summed instructions by summed bytes, so large streams weigh more: 8 MiB
    // at 10 i/B and 2 MiB at 20 give 12, not the mean of 15.
    uint64_t total_bytes = 0, total_velto = 0, total_liblzma = 0;
    long heap_peak = 0;
    for (size_t i = 0; i < streams.size(); ++i) {
      const Bytes &original = streams[i].original;
      std::vector<uint8_t> payload = make_payload(original);
      fs::path stream_file = work / ("stream" + std::to_string(i) + ".xz");
      fs::path original_file = work / ("stream" + std::to_string(i) + ".bin");
      // The stream without the size word that the image builder appends.
      write_file(stream_file, payload.data(), payload.size() - 4);
      write_file(original_file, original.data(), original.size());
      Decoding velto = decode_under_qemu(VELTO_PROGRAM, stream_file, original_file);
      Decoding liblzma = decode_under_qemu(LIBLZMA_PROGRAM, stream_file, original_file);
      double bytes = static_cast<double>(original.size());
      // The divisions by bytes are floating-point already; the ratio needs its cast, or two
      // integers would divide and drop the fraction.
      printf("%-38s %10zu %10.3f %10.3f %7.3f\n", streams[i].name.c_str(), original.size(),
             velto.instructions / bytes, liblzma.instructions / bytes,
             static_cast<double>(velto.instructions) / liblzma.instructions);
      total_bytes += original.size();
      total_velto += velto.instructions;
      total_liblzma += liblzma.instructions;
      // Every run starts the program afresh with an empty heap, so the peaks combine by maximum,
      // not by sum.
      heap_peak = std::max(heap_peak, velto.heap_peak);
    }
    double bytes = static_cast<double>(total_bytes);
    printf("%-38s %10llu %10.3f %10.3f %7.3f\n", "all streams",
           static_cast<unsigned long long>(total_bytes), total_velto / bytes,
           total_liblzma / bytes, static_cast<double>(total_velto) / total_liblzma);
    printf("instructions: velto %llu, liblzma %llu (ratio = velto / liblzma)\n",
           static_cast<unsigned long long>(total_velto),
           static_cast<unsigned long long>(total_liblzma));
    printf("velto heap peak: %ld bytes\n", heap_peak);
    // Comes last, so a boot image that lacks a symbol still leaves the decoding figures printed
    // before main returns 1.
    print_image_sizes(BOOT_IMAGE_ELF);
  } catch (const std::exception &e) {
    fprintf(stderr, "xz_target_benchmark: %s\n", e.what());
    return 1;
  }
  return 0;
}
