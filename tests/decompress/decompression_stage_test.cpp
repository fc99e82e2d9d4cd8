// The decompression stage with the real decoder on streams made by the
// reference encoder: what it writes, what it says, and how it ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "decompress/boot_heap.h"
#include "decompress/decompress_kernel_image.h"
#include "decompress/decompress_payload.h"
#include "tests/decompress/captured_output.h"
#include "tests/decompress/test_payload.h"
#include "tests/decompress/xz_tool.h"
#include "xz/xz.h"

namespace {

using Texts = std::vector<std::string>;

constexpr uint32_t kBootHeapSize = 0x10000;
// Extra room behind the kernel in the output buffer, so that a write past the kernel's end lands
// in memory the test owns and can inspect.
constexpr size_t kGuardBytes = 4096;
constexpr uint8_t kUnwritten = 0xaa;

// The stage takes 32-bit addresses, so the cast keeps a pointer intact only if the buffer lies
// below 4 GiB.
uint32_t address_of(const void *p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// A failed run emits four texts: the progress line, then the three of the report.
Texts failure_texts(const std::string &message) {
  Texts texts = {"Uncompressing Velto..."};
  for (const std::string &t : report_of(message)) texts.push_back(t);
  return texts;
}

const Texts kSuccessTexts = {"Uncompressing Velto...", " done, booting the kernel.\n"};

class DecompressionStage : public testing::Test {
 protected:
  // Encoding is done once per suite, since the tests only read the kernel and stream. The derived
  // parameterised suite runs this again and gets its own pair.
  static void SetUpTestSuite() {
    kernel_ = new Bytes(sample_kernel(300000));
    stream_ = new Bytes(xz_compress(*kernel_, kPayloadOptions));
  }
  static void TearDownTestSuite() {
    delete kernel_;
    delete stream_;
  }

  // Tests that loop over several cases also call this directly, to start each round from the same
  // state.
  void SetUp() override {
    // The state that the cleared zero-initialised data leaves.
    heap_start = heap_end = heap_next = 0;
    heap_live_count = 0;
    output_start = machine_type = 0;
    // A zeroed table makes a correct entry after the run proof that the run built it.
    std::fill(std::begin(xz_crc32_table), std::end(xz_crc32_table), 0);
    output_.assign(kernel().size() + kGuardBytes, kUnwritten);
    heap_.assign(kBootHeapSize, 0);
    clear_emitted_texts();
  }

  static const Bytes &kernel() { return *kernel_; }
  static const Bytes &stream() { return *stream_; }

  // heap_size moves only the end address handed to the stage; the buffer behind it keeps its full
  // kBootHeapSize bytes.
  void decompress(uint32_t heap_size = kBootHeapSize, uint32_t machine = 0x183) {
    decompress_kernel_image(address_of(output_.data()), address_of(heap_.data()), address_of(heap_.data()) + heap_size,
                            machine);
  }

  // Compares the kernel's length only; the guard bytes behind it are left to unwritten_from.
  bool output_is_kernel() const { return std::equal(kernel().begin(), kernel().end(), output_.begin()); }
  // No byte at or past offset of the output was written.
  bool unwritten_from(size_t offset) const {
    return std::all_of(output_.begin() + offset, output_.end(), [](uint8_t b) { return b == kUnwritten; });
  }
  // The count alone is not enough, because a refused allocation can leave heap_next advanced while
  // no block is live.
  bool heap_is_empty() const { return heap_live_count == 0 && heap_next == heap_start; }

  Bytes output_;
  Bytes heap_;

 private:
  static Bytes *kernel_;
  static Bytes *stream_;
};

Bytes *DecompressionStage::kernel_;
Bytes *DecompressionStage::stream_;

TEST_F(DecompressionStage, DecodesThePayloadIntoPlaceAndSaysSo) {
  place_payload(stream(), uint32_t(kernel().size()));
  decompress(kBootHeapSize, 0xffffffff);
  EXPECT_EQ(emitted_texts(), kSuccessTexts);
  EXPECT_TRUE(output_is_kernel());
  EXPECT_TRUE(unwritten_from(kernel().size()));
  EXPECT_EQ(output_start, address_of(output_.data()));
  EXPECT_EQ(heap_start, address_of(heap_.data()));
  EXPECT_EQ(heap_end, address_of(heap_.data()) + kBootHeapSize);
  EXPECT_EQ(machine_type, 0xffffffffu);
  EXPECT_TRUE(heap_is_empty());
  // Entries of the standard reflected CRC-32 table; the last one also shows that the table was
  // filled to its end.
  EXPECT_EQ(xz_crc32_table[1], 0x77073096u);
  EXPECT_EQ(xz_crc32_table[255], 0x2d02ef8du);
}

TEST_F(DecompressionStage, WorksASecondTimeWithTheTableRebuilt) {
  place_payload(stream(), uint32_t(kernel().size()));
  decompress();
  ASSERT_TRUE(output_is_kernel());
  // Without this, the table left by the first run would hide a second run that skips building it.
  std::fill(std::begin(xz_crc32_table), std::end(xz_crc32_table), 0);
  std::fill(output_.begin(), output_.end(), kUnwritten);
  clear_emitted_texts();
  decompress();
  EXPECT_EQ(emitted_texts(), kSuccessTexts);
  EXPECT_TRUE(output_is_kernel());
  EXPECT_EQ(xz_crc32_table[1], 0x77073096u);
  EXPECT_TRUE(heap_is_empty());
}

TEST_F(DecompressionStage, ASizeWordAboveTheKernelSizeChangesNothing) {
  // The size word only limits the output. The end of the stream decides how much is written, so
  // one byte too many and the largest value both give the same result.
  for (uint32_t size_word : {uint32_t(kernel().size() + 1), 0xffffffffu}) {
    SetUp();
    place_payload(stream(), size_word);
    decompress();
    EXPECT_EQ(emitted_texts(), kSuccessTexts) << size_word;
    EXPECT_TRUE(output_is_kernel()) << size_word;
    EXPECT_TRUE(unwritten_from(kernel().size())) << size_word;
  }
}

TEST_F(DecompressionStage, NeedsRoomForTheDecoderStateInTheHeap) {
  // A block may not end at the heap's end: the decoder's 29,720 bytes need
  // one byte more.
  const uint32_t heap_sizes[] = {0, 1208, 1208 + 56, 29720};
  // The decoder asks for 1208, 56 and 28456 bytes, 29720 together. Sizes 0 and 1208 refuse the
  // first block, 1264 the second and 29720 the third, so the cleanup is tested with zero, one and
  // two blocks already handed out.
  for (uint32_t heap_size : heap_sizes) {
    SetUp();
    place_payload(stream(), uint32_t(kernel().size()));
    EXPECT_THROW(decompress(heap_size), Halted) << heap_size;
    EXPECT_EQ(emitted_texts(), failure_texts("XZ decompressor ran out of memory")) << heap_size;
    // Nothing stays allocated (a refused first block leaves the bump
    // pointer advanced, but no block is live).
    EXPECT_EQ(heap_live_count, 0) << heap_size;
    // The decoder fails while being set up, before it can produce output.
    EXPECT_TRUE(unwritten_from(0)) << heap_size;
  }
  SetUp();
  place_payload(stream(), uint32_t(kernel().size()));
  decompress(29721);
  EXPECT_TRUE(output_is_kernel());
}

// One way to spoil a payload. make receives both the kernel and its good stream, so a case can
// either alter the stream or encode the kernel anew; size_word is separate because a wrong size is
// itself one of the cases.
struct DamagedPayload {
  const char *what;
  std::function<Bytes(const Bytes &kernel, const Bytes &stream)> make;
  std::function<uint32_t(const Bytes &kernel)> size_word;
  const char *message;
};

void PrintTo(const DamagedPayload &d, std::ostream *os) { *os << d.what; }

uint32_t kernel_size(const Bytes &kernel) { return uint32_t(kernel.size()); }

const DamagedPayload kDamagedPayloads[] = {
    {"a stream without the XZ header magic",
     [](const Bytes &, const Bytes &s) {
       Bytes b = s;
       // Byte 5 is the last of the six magic bytes, so the first five still match.
       b[5] ^= 0x01;
       return b;
     },
     kernel_size, "Input is not in the XZ format (wrong magic bytes)"},
    {"a stream behind the x86 branch filter, which the decoder lacks",
     [](const Bytes &k, const Bytes &) { return xz_compress(k, "--check=crc32 --x86 --lzma2=preset=6"); },
     kernel_size, "Input was encoded with settings that are not supported by this XZ decoder"},
    {"a bit flipped in the compressed data",
     [](const Bytes &, const Bytes &s) {
       Bytes b = s;
       // The middle of the stream lies in compressed data, well away from the headers and the
       // index, so the failure is one of data and not of format.
       b[b.size() / 2] ^= 0x10;
       return b;
     },
     kernel_size, "XZ-compressed data is corrupt"},
    {"a stream cut in the middle",
     [](const Bytes &, const Bytes &s) { return Bytes(s.begin(), s.begin() + s.size() / 2); }, kernel_size,
     "XZ-compressed data is corrupt"},
    {"a size word smaller than the stream's content",
     [](const Bytes &, const Bytes &s) { return s; }, [](const Bytes &k) { return uint32_t(k.size() - 1000); },
     "XZ-compressed data is corrupt"},
};

// Takes the stage's fixture and adds the parameter, so each case gets fresh buffers and a cleared
// heap.
class DamagedPayloadTest : public DecompressionStage, public testing::WithParamInterface<DamagedPayload> {};

TEST_P(DamagedPayloadTest, IsReportedAndHalts) {
  const DamagedPayload &d = GetParam();
  // The size word also sets where the output must end: 1000 bytes before the kernel's end in the
  // short case, at the kernel's end in the others.
  const uint32_t size_word = d.size_word(kernel());
  place_payload(d.make(kernel(), stream()), size_word);
  EXPECT_THROW(decompress(), Halted);
  EXPECT_EQ(emitted_texts(), failure_texts(d.message));
  // The report throws out of the stage, so an empty heap here means the decoder was released
  // before the message was sent.
  EXPECT_TRUE(heap_is_empty());
  // Whatever came out stays within the size that the size word gives.
  EXPECT_TRUE(unwritten_from(std::min<size_t>(size_word, kernel().size())));
}

INSTANTIATE_TEST_SUITE_P(Failures, DamagedPayloadTest, testing::ValuesIn(kDamagedPayloads));

// A callback that returns: the decoding glue then returns -1 itself.
std::vector<std::string> reported;
// Sampled inside the callback, because a look at the heap after the return could not tell whether
// the blocks were freed before or after the report.
int32_t live_blocks_at_report;
void note_report(const char *message) {
  reported.emplace_back(message);
  live_blocks_at_report = heap_live_count;
}

TEST_F(DecompressionStage, ReturnsMinusOneAfterACallbackThatReturns) {
  // This test calls decompress_payload directly, so it sets the heap bounds that
  // decompress_kernel_image would otherwise store.
  heap_start = address_of(heap_.data());
  heap_end = heap_start + kBootHeapSize;
  Bytes damaged = stream();
  damaged[damaged.size() / 2] ^= 0x10;
  reported.clear();
  // Starts at a value other than the expected 0, so a callback that never runs cannot pass the
  // check below.
  live_blocks_at_report = -1;
  EXPECT_EQ(decompress_payload(damaged.data(), uint32_t(damaged.size()), output_.data(), 0xffffffff, note_report), -1);
  EXPECT_EQ(reported, (std::vector<std::string>{"XZ-compressed data is corrupt"}));
  EXPECT_EQ(live_blocks_at_report, 0);
  EXPECT_TRUE(emitted_texts().empty());

  // The next call starts from an empty heap and works.
  EXPECT_EQ(decompress_payload(stream().data(), uint32_t(stream().size()), output_.data(), 0xffffffff, note_report), 0);
  EXPECT_TRUE(output_is_kernel());
  // Still the one report of the damaged stream: the good run added none.
  EXPECT_EQ(reported.size(), 1u);
}

}  // namespace
