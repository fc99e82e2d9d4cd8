// The boot program's decoder on the target: its semihosting program (the
// decoder's objects from the boot program's archive, built with the
// program's flags) decodes every stream of the given folders in one QEMU
// run, each into an output buffer of exactly the size liblzma's output has,
// guarded on both sides, at every word alignment of the buffer's start.
// Each result must be liblzma's on the host: the same
// verdict, the same output, and no guard byte changed. Files named *.xz are
// whole streams; other files hold a stream from the first XZ magic on (the
// fuzzer's seeds, behind their own prefix) or none and are skipped.
// Usage: xz_target_test FOLDER...
#include <lzma.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/harness/host_program.h"
#include "tests/harness/scratch_directory.h"
#include "tests/harness/semihosting_program.h"
#include "tests/xz/corpus.h"
#include "tests/xz/liblzma_reference.h"
#include "tests/xz_target/corpus_blob.h"

namespace {

namespace fs = std::filesystem;

struct Stream {
  std::string name;   // folder/file
  Bytes data;
  bool accept;        // what the decoder must report
  Bytes output;       // liblzma's output; for a refusal, what it gave before it stopped
};

// The most output taken from one stream: a damaged one may decode on and on.
constexpr size_t kMaxOutput = size_t{64} << 20;

// liblzma's verdict on the bytes as one whole stream with nothing after it.
bool liblzma_verdict(const Bytes &data, Bytes &output) {
  lzma_stream stream = LZMA_STREAM_INIT;
  if (lzma_stream_decoder(&stream, UINT64_MAX, 0) != LZMA_OK)
    throw std::runtime_error("liblzma has no stream decoder");
  output.assign(1 << 16, 0);
  stream.next_in = data.data();
  stream.avail_in = data.size();
  stream.next_out = output.data();
  stream.avail_out = output.size();
  lzma_ret ret;
  while ((ret = lzma_code(&stream, LZMA_FINISH)) == LZMA_OK) {
    if (stream.avail_out != 0) continue;
    if (output.size() >= kMaxOutput) throw std::runtime_error("a stream decodes to over 64 MiB");
    output.resize(output.size() * 2);
    stream.next_out = output.data() + stream.total_out;
    stream.avail_out = output.size() - stream.total_out;
  }
  output.resize(stream.total_out);
  bool accepted = ret == LZMA_STREAM_END && stream.avail_in == 0;
  lzma_end(&stream);
  return accepted;
}

// The stream a corpus file holds, if any (see the top of the file).
bool stream_in_file(const fs::path &path, Bytes &data) {
  Bytes file = read_file(path.string());
  if (path.extension() == ".xz") {
    data = file;
    return true;
  }
  static const uint8_t kMagic[] = {0xfd, '7', 'z', 'X', 'Z', 0};
  auto at = std::search(file.begin(), file.end(), kMagic, kMagic + sizeof kMagic);
  if (at == file.end()) return false;
  data.assign(at, file.end());
  return true;
}

std::vector<Stream> load_corpus(const std::vector<std::string> &folders, size_t &skipped) {
  std::vector<Stream> streams;
  for (const std::string &folder : folders) {
    std::vector<fs::path> files;
    for (const auto &entry : fs::directory_iterator(folder)) {
      if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    size_t found = 0;
    for (const fs::path &file : files) {
      Stream s;
      if (!stream_in_file(file, s.data)) {
        ++skipped;
        continue;
      }
      s.name = fs::path(folder).filename().string() + "/" + file.filename().string();
      s.accept = liblzma_verdict(s.data, s.output) &&
                 !needs_missing_option(s.data.data(), s.data.size());
      streams.push_back(std::move(s));
      ++found;
    }
    if (found == 0) throw std::runtime_error(folder + " holds no XZ stream");
  }
  return streams;
}

void put_word(std::ofstream &file, uint32_t word) {
  uint8_t bytes[4] = {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
  file.write(reinterpret_cast<const char *>(bytes), 4);
}

void write_corpus(const fs::path &path, const std::vector<Stream> &streams) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  put_word(file, static_cast<uint32_t>(streams.size()));
  for (const Stream &s : streams) {
    put_word(file, static_cast<uint32_t>(s.data.size()));
    put_word(file, static_cast<uint32_t>(s.output.size()));
    file.write(reinterpret_cast<const char *>(s.data.data()),
               static_cast<std::streamsize>(s.data.size()));
    for (size_t pad = s.data.size(); pad % 4 != 0; ++pad) file.put(0);
  }
  if (!file) throw std::runtime_error("cannot write " + path.string());
}

uint32_t word_at(const Bytes &bytes, size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
}

// Compares the target's results with the reference; prints each
// disagreement and returns their count.
size_t compare(const std::vector<Stream> &streams, const Bytes &results) {
  size_t at = 0, disagreements = 0;
  for (const Stream &s : streams) {
    for (uint32_t offset = 0; offset < xz_target::kOutputOffsets; ++offset) {
      if (results.size() - at < 4 * xz_target::kResultWords)
        throw std::runtime_error("the results end before " + s.name);
      bool accepted = word_at(results, at) != 0;
      size_t decoded = word_at(results, at + 4);
      uint32_t changed_before = word_at(results, at + 8);
      uint32_t changed_after = word_at(results, at + 12);
      at += 4 * xz_target::kResultWords;
      size_t shown = accepted ? std::min(decoded, s.output.size()) : 0;
      if (results.size() - at < shown) throw std::runtime_error("the results end inside " + s.name);
      std::string fault;
      if (changed_before != 0 || changed_after != 0) {
        fault = std::to_string(changed_before) + " guard bytes before and " +
                std::to_string(changed_after) + " after the output changed";
      } else if (accepted != s.accept) {
        fault = accepted ? "accepted, liblzma refuses" : "refused, liblzma accepts";
      } else if (accepted && decoded != s.output.size()) {
        fault = "reported " + std::to_string(decoded) + " bytes";
      } else if (accepted && memcmp(results.data() + at, s.output.data(), shown) != 0) {
        size_t first =
            std::mismatch(s.output.begin(), s.output.end(), results.begin() + at).first -
            s.output.begin();
        fault = "output differs from byte " + std::to_string(first);
      }
      at += shown;
      if (!fault.empty()) {
        printf("%s (%zu bytes, output %zu bytes at word offset %u): %s\n", s.name.c_str(),
               s.data.size(), s.output.size(), offset, fault.c_str());
        ++disagreements;
      }
    }
  }
  if (at != results.size()) throw std::runtime_error("the results run on past the last stream");
  return disagreements;
}

// The target program's own report, with the stream that a decoding over
// its budget stopped in.
std::string target_failure(const std::vector<Stream> &streams, const std::string &output) {
  std::string report = "the target program failed: " + output;
  std::smatch m;
  if (std::regex_search(output, m, std::regex(R"(decoding (\d+) ran past)"))) {
    size_t decoding = std::stoul(m[1].str());
    if (decoding / xz_target::kOutputOffsets < streams.size())
      report += "(" + streams[decoding / xz_target::kOutputOffsets].name + " at word offset " +
                std::to_string(decoding % xz_target::kOutputOffsets) + ")";
  }
  return report;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: xz_target_test FOLDER...\n");
    return 2;
  }
  try {
    size_t skipped = 0;
    std::vector<Stream> streams = load_corpus({argv + 1, argv + argc}, skipped);
    ScratchDirectory scratch;
    fs::path corpus = scratch.path() / "corpus.bin";
    fs::path results = scratch.path() / "results.bin";
    write_corpus(corpus, streams);
    ProgramEnd run =
        run_program_to_end(semihosting_command(DECODE_PROGRAM, {corpus.string(), results.string()}));
    if (run.exit_status != 0) throw std::runtime_error(target_failure(streams, run.output));
    size_t disagreements = compare(streams, read_file(results.string()));
    size_t refused = std::count_if(streams.begin(), streams.end(),
                                   [](const Stream &s) { return !s.accept; });
    std::string verdict = disagreements == 0 ? std::string("every result as liblzma's")
                                             : std::to_string(disagreements) + " decodings disagree";
    printf("%zu streams (%zu to refuse), each at %u offsets, from %d folders, %zu files "
           "without a stream: %s\n",
           streams.size(), refused, xz_target::kOutputOffsets, argc - 1, skipped, verdict.c_str());
    return disagreements == 0 ? 0 : 1;
  } catch (const std::exception &e) {
    fprintf(stderr, "xz_target_test: %s\n", e.what());
    return 1;
  }
}
