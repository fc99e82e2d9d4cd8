// make_format_print_seeds FOLDER: writes the seed corpus of
// uefi_format_print_fuzzer in the fuzzer's input form: one byte of buffer
// size, the format, a NUL, then the bytes of the text that every argument
// points to (read as UTF-16 by %ls and %lc, as bytes by %s).
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Seed {
  unsigned buffer_size;
  std::string format;
  std::string argument;  // its bytes
};

std::string utf16(const std::u16string &text) {
  return std::string(reinterpret_cast<const char *>(text.data()), text.size() * sizeof(char16_t));
}

// The formats of the program's own messages and the conversions, flags,
// widths, precisions and qualifiers of the formatter, each with at most
// eight conversions as the fuzzer requires.
const std::vector<Seed> SEEDS = {
    {255, "\0016EFI stub: Free memory starts at 0x%lx, setting kernel_base to 0x%lx\n", ""},
    {255, "\0013ERROR: Command line is too long: truncated to %d bytes\n", ""},
    {255, "Mode %3u %c%c: Resolution %ux%u-%s%.0hhu\n", "bgr"},
    {255, "Entering in %s mode with MMU %sabled\n", "SVC"},
    {64, "%d %i %u %o %x %X %c %p", ""},
    {16, "%-+8.3d|% d|%#08x|%#o|%05d", ""},
    {40, "%*d %.*d %0*.*d", ""},
    {255, "%hhd %hd %ld %lld %hhu %llu %llx %llo", ""},
    {32, "%s|%.2s|%8s|%-5s|", "text"},
    {32, "%ls|%.3ls|%5ls|%lc", utf16(u"Grüße ✓ 😀")},
    {8, "%ls", utf16(u"😀😀😀")},
    {255, "%ls lone high", utf16(u"a\xd83d")},
    {1, "%.1999999999d", ""},
    {0, "truncated %s", "text"},
    {255, "%#p %012p %.2p %+ p", ""},
    {255, "100%% %q stops", ""},
};

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_format_print_seeds FOLDER\n");
    return 2;
  }
  int number = 0;
  for (const Seed &seed : SEEDS) {
    std::string bytes(1, static_cast<char>(seed.buffer_size));
    bytes += seed.format;
    bytes.push_back('\0');
    bytes += seed.argument;
    std::string name = std::string(argv[1]) + "/format_" + std::to_string(number++);
    std::ofstream out(name, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "make_format_print_seeds: cannot write %s\n", name.c_str());
      return 1;
    }
  }
  return 0;
}
