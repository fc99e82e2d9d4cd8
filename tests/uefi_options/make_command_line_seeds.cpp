// make_command_line_seeds FOLDER: writes the seed corpus of
// uefi_command_line_fuzzer, real command lines as a firmware passes them in
// the load options: UTF-16 in the host's byte order, most of them with the
// terminating NUL that firmware counts in LoadOptionsSize.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Seed {
  std::string name;
  std::u16string line;
  bool terminated = true;
};

// Words separated by blanks up to `length` UTF-16 units, ending in `tail`.
std::u16string filled(size_t length, const std::u16string &tail) {
  std::u16string line;
  while (line.size() + tail.size() < length) line += u"abc ";
  line.resize(length - tail.size(), u'x');
  return line + tail;
}

std::vector<Seed> seeds() {
  const std::u16string limit_filler(1023, u'a');
  return {
      {"empty", u""},
      {"flags", u"nokaslr quiet noinitrd"},
      {"efi_items", u"efi=debug,novamap,nochunk efi=disable_early_pci_dma"},
      {"efi_last_wins", u"efi=no_disable_early_pci_dma quiet efi=debug"},
      {"dtb_files", u"dtb=\\EFI\\velto\\board.dtb dtb=second.dtb console=ttyAMA0"},
      {"video_items", u"video=efifb:mode=1 video=efifb:1024x768-bgr,800x600rgb,640x480-24"},
      {"video_auto_list", u"video=efifb:auto video=efifb:list,mode=0x2"},
      {"quoted", u"root=\"/dev/vda 1\" init=\"/sbin/init --first\" quiet"},
      {"quoted_whole", u"\"video=efifb:auto\" \"efi=debug\""},
      {"blanks", u"  \t quiet \t\t root=/dev/vda1   rw  "},
      {"end_of_options", u"quiet -- efi=debug video=efifb:list"},
      {"multi_byte", u"name=\"Grüße ✓ 😀\" efi=debug dtb=\\bäume.dtb"},
      {"newline_ends", u"quiet\nefi=debug"},
      {"unterminated", u"efi=debug video=efifb:800x600", false},
      {"lone_high_surrogate_at_end", u"quiet \xd83d", false},
      {"limit_minus_one", limit_filler.substr(0, 1022)},
      {"limit", limit_filler},
      {"limit_plus_one", limit_filler + u'a'},
      {"words_over_limit", filled(1100, u" efi=debug")},
      {"quoted_over_limit", filled(1015, u"\"a b c d e f g h\"")},
      {"three_byte_at_limit", filled(1022, u"✓✓")},
      {"pair_at_limit", filled(1021, u"😀")},
  };
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_command_line_seeds FOLDER\n");
    return 2;
  }
  for (const Seed &seed : seeds()) {
    std::u16string units = seed.line;
    if (seed.terminated) units.push_back(u'\0');
    std::ofstream out(std::string(argv[1]) + "/" + seed.name, std::ios::binary);
    out.write(reinterpret_cast<const char *>(units.data()),
              static_cast<std::streamsize>(units.size() * sizeof(char16_t)));
    if (!out) {
      std::fprintf(stderr, "make_command_line_seeds: cannot write %s\n", seed.name.c_str());
      return 1;
    }
  }
  return 0;
}
