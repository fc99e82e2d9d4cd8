// The built boot image field by field, as a PE/COFF loader and an Arm boot
// loader read it, for kernels of an odd and an even size and for a large
// one that does not compress, against the placement and ordering rules of
// the layout.
#include <gtest/gtest.h>
#include <lzma.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <set>

#include "tests/harness/host_program.h"
#include "tests/image_layout/pe_image.h"
#include "tools/elf/elf32_file.h"

namespace {

struct BuiltImage {
  std::vector<uint8_t> kernel;
  uint32_t bss_size;
  PeImage image;
  std::map<std::string, uint32_t> symbols;
  std::string elf_path;

  uint32_t sym(const std::string &name) const {
    auto it = symbols.find(name);
    if (it == symbols.end()) ADD_FAILURE() << "no symbol " << name;
    return it == symbols.end() ? 0 : it->second;
  }
  uint32_t payload_length() const { return sym("payload_end") - sym("payload_start"); }
};

std::vector<uint8_t> read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Incompressible contents, so that the payload's length follows the
// kernel's size byte for byte and both parities are easy to reach.
std::vector<uint8_t> make_kernel(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<uint8_t> bytes(size);
  for (auto &b : bytes) b = static_cast<uint8_t>(random());
  return bytes;
}

BuiltImage build(size_t kernel_size, uint32_t bss_size, unsigned seed) {
  std::string base = std::string(WORK_DIR) + "/kernel-" + std::to_string(kernel_size);
  auto kernel = make_kernel(kernel_size, seed);
  std::ofstream(base + ".bin", std::ios::binary)
      .write(reinterpret_cast<const char *>(kernel.data()), std::streamsize(kernel.size()));
  std::string out = base + ".img";
  run_program({MKIMAGE, "--kernel", base + ".bin", "--bss-size", std::to_string(bss_size),
               "--output", out});
  return BuiltImage{kernel, bss_size, PeImage(read_file(out)), elf_symbols(out + ".elf"),
                    out + ".elf"};
}

uint32_t round_up(uint32_t value, uint32_t unit) { return (value + unit - 1) / unit * unit; }

std::vector<BuiltImage> &images() {
  static std::vector<BuiltImage> built = [] {
    std::vector<BuiltImage> list;
    list.push_back(build(60001, 0, 7));
    list.push_back(build(250000, 0x38f38, 8));
    list.push_back(build(24 << 20, 0, 9));
    return list;
  }();
  return built;
}

class ImageLayout : public ::testing::TestWithParam<int> {
 protected:
  const BuiltImage &built() { return images().at(GetParam()); }
};

// An XZ stream is a whole number of 4-byte units, so the payload's length
// cannot be odd; what moves with the kernel is the size word's value, and
// the payload's place follows the read-only data without alignment.
TEST(ImageLayoutKernels, OddAndEvenKernelSizes) {
  EXPECT_EQ(images()[0].kernel.size() % 2, 1u);
  EXPECT_EQ(images()[1].kernel.size() % 2, 0u);
  for (const BuiltImage &b : images()) EXPECT_EQ(b.payload_length() % 4, 0u);
}

// liblzma's buffer bound is the buffer encoder's: the stream encoder's
// output for this kernel is larger, and the image builds all the same.
TEST(ImageLayoutKernels, AnIncompressibleKernelOutgrowsLiblzmasBufferBound) {
  const BuiltImage &large = images()[2];
  EXPECT_GT(large.payload_length() - 4, lzma_stream_buffer_bound(large.kernel.size()));
}

TEST_P(ImageLayout, HeaderWords) {
  const PeImage &img = built().image;
  EXPECT_EQ(img.word(0x00), 0xe2255a4du);
  EXPECT_EQ(img.word(0x04), 0xe2255a4du);
  EXPECT_EQ(img.byte(0), 'M');
  EXPECT_EQ(img.byte(1), 'Z');
  for (uint32_t off = 0x08; off < 0x20; off += 4) EXPECT_EQ(img.word(off), 0xe1a00000u) << off;
  EXPECT_EQ(img.word(0x20), 0xea0003f6u);
  EXPECT_EQ(img.word(0x24), 0x016f2818u);
  EXPECT_EQ(img.word(0x28), 0u);
  EXPECT_EQ(img.word(0x2c), img.size());
  EXPECT_EQ(img.byte(0x30), 1);
  EXPECT_EQ(img.byte(0x33), 4);
  EXPECT_EQ(img.word(0x34), 0x45454545u);
  EXPECT_EQ(img.word(0x38), built().sym("extension_table"));
  EXPECT_EQ(img.word(0x3c), 0x40u);
  EXPECT_EQ(built().sym("legacy_entry"), 0x1000u);
}

TEST_P(ImageLayout, CoffAndOptionalHeader) {
  const BuiltImage &b = built();
  const PeImage &img = b.image;
  EXPECT_EQ(img.word(0x40), 0x00004550u);  // "PE\0\0"
  EXPECT_EQ(img.half(0x44), 0x01c2);
  EXPECT_EQ(img.half(0x46), 2);
  EXPECT_EQ(img.word(0x48), 0u);
  EXPECT_EQ(img.word(0x4c), 0u);
  EXPECT_EQ(img.word(0x50), 0u);
  EXPECT_EQ(img.half(0x54), 0x90);
  EXPECT_EQ(img.half(0x56), 0x0306);

  uint32_t size_word_end = b.sym("payload_end");
  uint32_t base_of_data = round_up(size_word_end, 0x1000);
  uint32_t image_size = round_up(b.sym("boot_heap_end"), 0x200);
  EXPECT_EQ(img.half(0x58), 0x010b);
  EXPECT_EQ(img.byte(0x5a), 2);
  EXPECT_EQ(img.byte(0x5b), 20);
  EXPECT_EQ(img.word(0x5c), base_of_data - 0x1000);
  EXPECT_EQ(img.word(0x60), image_size - base_of_data);
  EXPECT_EQ(img.word(0x64), 0u);
  EXPECT_EQ(img.word(0x68), b.sym("uefi_entry"));
  EXPECT_EQ(img.word(0x68) % 2, 0u);
  EXPECT_EQ(img.word(0x6c), 0x1000u);
  EXPECT_EQ(img.word(0x70), base_of_data);
  EXPECT_EQ(img.word(0x74), 0u);
  EXPECT_EQ(img.word(0x78), 0x1000u);
  EXPECT_EQ(img.word(0x7c), 0x200u);
  EXPECT_EQ(img.word(0x80), 0u);
  EXPECT_EQ(img.half(0x84), 1);
  EXPECT_EQ(img.half(0x86), 0);
  EXPECT_EQ(img.word(0x88), 0u);
  EXPECT_EQ(img.word(0x8c), 0u);
  EXPECT_EQ(img.word(0x90), image_size);
  EXPECT_NE(image_size % 0x1000, 0u) << "not a multiple of SectionAlignment in these layouts";
  EXPECT_EQ(img.word(0x94), 0x1000u);
  EXPECT_EQ(img.word(0x98), 0u);
  EXPECT_EQ(img.half(0x9c), 10);
  EXPECT_EQ(img.half(0x9e), 0);
  for (uint32_t off = 0xa0; off < 0xb4; off += 4) EXPECT_EQ(img.word(off), 0u) << off;
  EXPECT_EQ(img.word(0xb4), 6u);
  for (uint32_t off = 0xb8; off < 0xe8; off += 4) EXPECT_EQ(img.word(off), 0u) << off;
}

TEST_P(ImageLayout, SectionTableAndHeaderFill) {
  const BuiltImage &b = built();
  const PeImage &img = b.image;
  auto sections = img.sections();
  ASSERT_EQ(sections.size(), 2u);
  EXPECT_EQ(img.optional_header() + img.half(0x54), 0xe8u);
  uint32_t base_of_data = img.word(0x70), image_size = img.word(0x90);

  const PeSection &text = sections[0], &data = sections[1];
  EXPECT_EQ(text.name, ".text");
  EXPECT_EQ(text.virtual_size, base_of_data - 0x1000);
  EXPECT_EQ(text.virtual_address, 0x1000u);
  EXPECT_EQ(text.raw_size, base_of_data - 0x1000);
  EXPECT_EQ(text.raw_pointer, 0x1000u);
  EXPECT_EQ(text.characteristics, 0x60000020u);
  EXPECT_EQ(data.name, ".data");
  EXPECT_EQ(data.virtual_size, image_size - base_of_data);
  EXPECT_EQ(data.virtual_address, base_of_data);
  EXPECT_EQ(data.raw_size % 0x200, 0u);
  EXPECT_EQ(data.raw_size, b.sym("image_end") - base_of_data);
  EXPECT_EQ(data.raw_pointer, base_of_data);
  EXPECT_EQ(data.characteristics, 0xc0000040u);
  for (const PeSection &s : sections) {
    EXPECT_EQ(s.relocations_pointer, 0u);
    EXPECT_EQ(s.line_numbers_pointer, 0u);
    EXPECT_EQ(s.relocation_count, 0);
    EXPECT_EQ(s.line_number_count, 0);
  }
  EXPECT_EQ(img.size(), data.raw_pointer + data.raw_size) << "the file ends with .data";

  EXPECT_EQ(img.word(0x138), 0xe320f000u);
  EXPECT_EQ(img.word(0x13c), 0xe320f000u);
  for (uint32_t off = 0x140; off < 0x1000; ++off) ASSERT_EQ(img.byte(off), 0) << off;
}

TEST_P(ImageLayout, ExtensionTable) {
  const BuiltImage &b = built();
  const PeImage &img = b.image;
  uint32_t table = img.word(0x38);
  EXPECT_EQ(table % 4, 0u);
  EXPECT_EQ(table, round_up(b.sym("code_end"), 4)) << "right behind the code";
  const uint32_t expected[] = {6, 0x5a534c4b, b.sym("payload_end") - 4, b.bss_size, 0x8000, 0x10000, 0};
  for (uint32_t i = 0; i < 7; ++i) EXPECT_EQ(img.word(table + 4 * i), expected[i]) << "word " << i;
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&img.bytes()[table + 4]), 4), "KLSZ");
  EXPECT_EQ(b.sym("rodata_start"), table + 0x1c) << "read-only data follows the table";
}

TEST_P(ImageLayout, PayloadAndSizeWord) {
  const BuiltImage &b = built();
  const PeImage &img = b.image;
  uint32_t start = b.sym("payload_start"), end = b.sym("payload_end");
  EXPECT_EQ(start, b.sym("rodata_end")) << "the stream follows the read-only data unaligned";
  uint32_t size_word = end - 4;
  uint32_t value = img.byte(size_word) | img.byte(size_word + 1) << 8 |
                   img.byte(size_word + 2) << 16 | uint32_t(img.byte(size_word + 3)) << 24;
  EXPECT_EQ(value, b.kernel.size());
  EXPECT_EQ(img.word(img.word(0x38) + 8), size_word);

  // The stream: CRC32 check, decodes to the kernel, and ends right at the size word.
  const uint8_t *stream = &img.bytes()[start];
  EXPECT_EQ(stream[7], LZMA_CHECK_CRC32);
  std::vector<uint8_t> out(b.kernel.size() + 1);
  uint64_t memlimit = UINT64_MAX;
  size_t in_pos = 0, out_pos = 0;
  ASSERT_EQ(lzma_stream_buffer_decode(&memlimit, 0, nullptr, stream, &in_pos, size_word - start,
                                      out.data(), &out_pos, out.size()),
            LZMA_OK);
  EXPECT_EQ(in_pos, size_word - start);
  out.resize(out_pos);
  EXPECT_EQ(out, b.kernel);
  // First block: Arm branch filter (id 7) then LZMA2 (id 0x21).
  const uint8_t *block = stream + 12;
  EXPECT_EQ(block[1] & 3, 1) << "two filters";
  // Both optional size fields are multi-byte integers; skip them one by one.
  auto skip_vli = [&](size_t p) { while (block[p] & 0x80) ++p; return p + 1; };
  size_t pos = 2;
  if (block[1] & 0x40) pos = skip_vli(pos);
  if (block[1] & 0x80) pos = skip_vli(pos);
  EXPECT_EQ(block[pos], 0x07);
  EXPECT_EQ(block[pos + 1], 0x00) << "no properties";
  EXPECT_EQ(block[pos + 2], 0x21);
}

TEST_P(ImageLayout, WritableDataAndAreasBehindTheFile) {
  const BuiltImage &b = built();
  const PeImage &img = b.image;
  uint32_t data = img.word(0x70);
  EXPECT_EQ(data, round_up(b.sym("payload_end"), 0x1000));
  for (uint32_t off = b.sym("payload_end"); off < data; ++off) ASSERT_EQ(img.byte(off), 0) << off;

  // The global offset table opens the writable data: the decompression
  // stage's words and libfdt's stack-guard slot, each its link address.
  const char *entries[] = {"payload_end", "heap_next", "payload_start", "heap_live_count",
                           "xz_crc32_table", "heap_end", "report_error_and_halt", "output_start",
                           "machine_type", "heap_start", "__stack_chk_guard"};
  std::set<uint32_t> want, have;
  for (const char *e : entries) want.insert(b.sym(e));
  EXPECT_EQ(b.sym("got_start"), data);
  uint32_t got_words = (b.sym("got_end") - data) / 4;
  EXPECT_EQ(got_words, std::size(entries));
  for (uint32_t i = 0; i < got_words; ++i) have.insert(img.word(data + 4 * i));
  EXPECT_EQ(have, want);

  uint32_t bss_start = b.sym("bss_start"), bss_end = b.sym("bss_end");
  EXPECT_EQ(bss_start, img.size()) << "the bss begins where the file ends";
  EXPECT_EQ(bss_start % 8, 0u);
  EXPECT_EQ(bss_end % 8, 0u);
  for (const char *global : {"heap_end", "heap_start", "output_start", "machine_type",
                             "heap_live_count", "heap_next", "xz_crc32_table"}) {
    EXPECT_GE(b.sym(global), bss_start) << global;
    EXPECT_LT(b.sym(global), bss_end) << global;
  }
  EXPECT_EQ(b.sym("boot_stack_top"), bss_end + 0x1000);
  EXPECT_EQ(b.sym("boot_stack_top") % 8, 0u);
  EXPECT_EQ(b.sym("boot_heap_end"), b.sym("boot_stack_top") + 0x10000);
  EXPECT_LE(b.sym("boot_heap_end"), img.word(0x90)) << "SizeOfImage covers the heap";
}

// The UEFI road's globals lie in the writable data behind the GOT, with
// the values the road starts from; the rest of the file part is zero.
TEST_P(ImageLayout, UefiRoadGlobalsAndTheirLoadValues) {
  const BuiltImage &b = built();
  const PeImage &img = b.image;
  struct Global { const char *name; uint32_t size; uint64_t value; };
  const Global globals[] = {
      {"runtime_virtual_base", 8, 0x20000000}, {"system_table", 4, 0},
      {"flat_runtime_mapping", 1, 0},          {"cpu_state_table", 4, 0},
      {"log_level", 4, 7},                     {"flag_nokaslr", 1, 1},
      {"flag_nosoftreserve", 1, 0},            {"flag_noinitrd", 1, 0},
      {"flag_nochunk", 1, 0},                  {"flag_novamap", 1, 0},
      {"flag_disable_pci_dma", 1, 0},
  };
  for (const Global &g : globals) {
    uint32_t at = b.sym(g.name);
    EXPECT_GE(at, b.sym("got_end")) << g.name;
    EXPECT_LT(at + g.size, b.sym("image_end") + 1) << g.name;
    uint64_t value = 0;
    for (uint32_t i = 0; i < g.size; ++i) value |= uint64_t{img.byte(at + i)} << (8 * i);
    EXPECT_EQ(value, g.value) << g.name;
  }
  uint32_t request = b.sym("graphics_request");
  EXPECT_GE(request, b.sym("got_end"));
  for (uint32_t i = 0; i < 16; ++i) EXPECT_EQ(img.byte(request + i), 0) << "graphics_request";
}

TEST_P(ImageLayout, CodeOrdering) {
  const BuiltImage &b = built();
  const char *stretch[] = {"cache_op_dispatch", "processor_cache_table", "caches_disable",
                           "caches_clean_range", "kernel_entry_hyp_vectors", "kernel_jump",
                           "hyp_exit_to_kernel", "uefi_reentry"};
  EXPECT_LT(b.sym("legacy_entry"), b.sym("relocation_restart"));
  EXPECT_LT(b.sym("relocation_restart"), b.sym("common_boot_path"));
  EXPECT_LT(b.sym("common_boot_path"), b.sym(stretch[0]));
  for (size_t i = 0; i + 1 < std::size(stretch); ++i)
    EXPECT_LT(b.sym(stretch[i]), b.sym(stretch[i + 1])) << stretch[i];
  EXPECT_LE(b.sym("relocation_live_code_end"), b.sym("common_boot_path") + 0x802);
  EXPECT_EQ(b.sym("kernel_entry_hyp_vectors") % 32, 0u);
  EXPECT_EQ(b.sym("hyp_stub_table") % 32, 0u);
}

// The words of the code area that belong to no routine and no data: what
// alignment left between input sections and before the 32-byte-aligned HYP
// vector tables. A sized symbol covers its size; a data mapping symbol or an
// unsized label (a vector table, a constant) covers up to the next symbol;
// boot.ld's own markers cover nothing.
std::vector<uint32_t> code_gap_words(const std::string &elf_path, uint32_t start, uint32_t end) {
  const std::set<std::string> markers = {"common_boot_path_section", "cache_op_stretch_start",
                                         "relocation_live_code_end", "code_end"};
  Elf32File elf(elf_path);
  const ElfSection *text = elf.section(".text");
  if (!text) throw std::runtime_error("no .text in " + elf_path);
  uint16_t text_index = static_cast<uint16_t>(text - elf.sections().data());
  std::vector<ElfSymbol> symbols;
  for (const ElfSymbol &s : elf.symbols())
    if (s.section_index == text_index && s.value >= start && s.value < end && !markers.count(s.name) &&
        s.name != "$a")
      symbols.push_back(s);
  std::sort(symbols.begin(), symbols.end(),
            [](const ElfSymbol &a, const ElfSymbol &b) { return a.value < b.value; });
  std::vector<bool> covered((end - start) / 4, false);
  for (size_t i = 0; i < symbols.size(); ++i) {
    uint32_t from = symbols[i].value, to = from + symbols[i].size;
    if (symbols[i].size == 0) {
      to = end;
      for (size_t j = i + 1; j < symbols.size(); ++j)
        if (symbols[j].value > from) { to = symbols[j].value; break; }
    }
    for (uint32_t a = from; a < to && a < end; a += 4) covered[(a - start) / 4] = true;
  }
  std::vector<uint32_t> gaps;
  for (size_t i = 0; i < covered.size(); ++i)
    if (!covered[i]) gaps.push_back(start + 4 * uint32_t(i));
  return gaps;
}

// Every gap is the ARM no-op, as the image stores it: the little-endian
// word 0xe1a00000 (mov r0, r0), which every core of the table executes.
TEST_P(ImageLayout, CodeGapsHoldArmNoOps) {
  const BuiltImage &b = built();
  std::vector<uint32_t> gaps = code_gap_words(b.elf_path, b.sym("legacy_entry"), b.sym("code_end"));
  // The sections and tables aligned to 32 bytes leave some in any layout.
  EXPECT_FALSE(gaps.empty());
  for (uint32_t gap : gaps) EXPECT_EQ(b.image.word(gap), 0xe1a00000u) << std::hex << gap;
}

INSTANTIATE_TEST_SUITE_P(ThreeKernels, ImageLayout, ::testing::Values(0, 1, 2));

}  // namespace
