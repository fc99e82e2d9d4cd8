// Writes the stream fixtures: .xz streams made by liblzma that put the
// decoder's edge cases at the end of a chunk, a block or the output, and
// damaged copies of such streams that xz refuses. Every fixture is checked
// against liblzma here: a valid one must decode to the bytes it was made
// from, a damaged one must be refused.
//
// Run as: make_stream_fixtures DIR. DIR gets NAME.xz for every fixture and
// manifest.txt, whose lines "NAME OUTPUT_SIZE RESULT" give the exact output
// size to decode into (what liblzma decodes a valid stream to; for a
// damaged one, what its undamaged original decodes to) and the xz_ret name
// this decoder must return (XZ_STREAM_END exactly for the valid ones).
#include <lzma.h>
#include <stdio.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tests/xz/corpus_files.h"
#include "tests/xz/liblzma_encoders.h"
#include "tests/xz/lzma2_chunks.h"
#include "tests/xz/single_call.h"
#include "tests/xz/stream_assembly.h"
#include "tests/xz/stream_edit.h"

namespace {

std::string out_dir;
std::ostringstream manifest;

void write_file(const std::string &name, const Bytes &bytes) {
  std::string path = out_dir + "/" + name, temp = path + ".part";
  {
    std::ofstream file(temp, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char *>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!file) throw std::runtime_error("cannot write " + temp);
  }
  if (rename(temp.c_str(), path.c_str()) != 0) throw std::runtime_error("cannot rename " + temp);
}

void valid(const std::string &name, const Bytes &stream, const Bytes &output) {
  Bytes decoded;
  if (!liblzma_decode(stream, decoded) || decoded != output) {
    throw std::runtime_error(name + ": liblzma does not decode it to its input");
  }
  write_file(name + ".xz", stream);
  manifest << name << ' ' << output.size() << " XZ_STREAM_END\n";
}

// result: the code this decoder gives for the damage (xz refuses it).
void damaged(const std::string &name, const Bytes &stream, size_t output_size,
             const char *result) {
  Bytes decoded;
  if (liblzma_decode(stream, decoded)) throw std::runtime_error(name + ": liblzma accepts it");
  write_file(name + ".xz", stream);
  manifest << name << ' ' << output_size << ' ' << result << '\n';
}

Bytes slice(const Bytes &b, size_t from, size_t to) {
  return Bytes(b.begin() + from, b.begin() + to);
}
Bytes join(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
std::vector<Lzma2Chunk> join(std::vector<Lzma2Chunk> a, const std::vector<Lzma2Chunk> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Matches at each distance that end on the last output byte, or 1-3 bytes
// before it (literals behind), of a length whose last word copy is short.
void matches_at_distances() {
  std::vector<uint32_t> distances;
  for (uint32_t d = 1; d <= 16; ++d) distances.push_back(d);
  for (uint32_t d : {31, 32, 33, 4095, 4096, 4097, 8191, 8192, 8193}) distances.push_back(d);
  for (uint32_t d : distances) {
    for (size_t length : {5, 275, 549}) {
      for (size_t tail = 0; tail <= 3; ++tail) {
        Bytes input = random_bytes(d, d);
        for (size_t i = 0; i < length; ++i) input.push_back(input[i]);
        // Bytes that break the repetition.
        for (size_t i = 0; i < tail; ++i) {
          input.push_back(static_cast<uint8_t>(input[input.size() - d] ^ (0x5a + i)));
        }
        valid("match_d" + std::to_string(d) + "_len" + std::to_string(length) + "_tail" +
                  std::to_string(tail),
              xz_encode(input), input);
      }
    }
  }
}

void output_sizes() {
  std::vector<size_t> sizes;
  for (size_t n = 0; n <= 64; ++n) sizes.push_back(n);
  for (unsigned n = 7; n <= 17; ++n) {
    for (size_t s : {(size_t{1} << n) - 1, size_t{1} << n, (size_t{1} << n) + 1}) sizes.push_back(s);
  }
  for (size_t size : sizes) {
    Bytes words = text(size, static_cast<uint32_t>(size));
    valid("size_" + std::to_string(size) + "_text", xz_encode(words), words);
    if (size >= 65) {
      // Arm code from an odd place: the block ends inside an instruction.
      Bytes code = slice(arm_runtime(), 4096, 4096 + size);
      valid("size_" + std::to_string(size) + "_arm", xz_encode(code, true, Check::none), code);
    }
  }
}

// Chunk ends every few bytes (sync flushes) and block ends every few bytes
// (full flushes), where blocks then begin at every address modulo 4.
void flushes() {
  Bytes mixed = join(text(1500, 21), slice(arm_runtime(), 8192, 8192 + 1500));
  for (size_t every : {1, 2, 3, 5, 7, 16, 100, 1000}) {
    valid("sync_flush_every_" + std::to_string(every),
          xz_encode(mixed, false, Check::crc32, {}, every), mixed);
  }
  for (size_t every : {1, 3, 4, 5, 7, 255, 1001}) {
    std::vector<size_t> cuts;
    for (size_t p = every; p < mixed.size(); p += every) cuts.push_back(p);
    valid("full_flush_every_" + std::to_string(every),
          xz_encode(mixed, false, Check::crc32, cuts), mixed);
    Bytes code = slice(arm_runtime(), 8192, 8192 + 3000);
    valid("arm_full_flush_every_" + std::to_string(every) + "_no_check",
          xz_encode(code, true, Check::none, cuts), code);
  }
}

// Arm blocks after a first block of 4n + 1..3 bytes: the second block's
// output begins at an unaligned address. It ends inside a BL, or right
// after a BL in its last whole word, or 1-3 bytes after that.
void arm_blocks_at_unaligned_addresses() {
  const Bytes &code = arm_runtime();
  size_t bl = 16384;
  while (code[bl + 3] != 0xeb) bl += 4;
  const size_t begin = bl - 2000;
  for (size_t first = 1001; first <= 1003; ++first) {
    for (size_t end : {bl + 1, bl + 2, bl + 3, bl + 4, bl + 5, bl + 6, bl + 7}) {
      Bytes input = join(slice(code, 0, first), slice(code, begin, end));
      for (Check check : {Check::none, Check::crc32}) {
        valid("arm_block2_at_" + std::to_string(first % 4) + "_ends_bl" +
                  (end < bl + 4 ? "_inside_" + std::to_string(end - bl)
                                : "_plus_" + std::to_string(end - bl - 4)) +
                  (check == Check::none ? "_no_check" : "_crc32"),
              xz_encode(input, true, check, {first}), input);
      }
    }
  }
}

// Stored chunks (incompressible data) alone and between LZMA chunks.
void stored_chunks() {
  Bytes noise = random_bytes(70000, 31);
  valid("stored_only", xz_encode(noise), noise);
  Bytes mixed = join(join(text(3000, 32), random_bytes(3000, 33)), text(3000, 34));
  valid("stored_between_lzma", xz_encode(mixed), mixed);
  Bytes starts_stored = join(random_bytes(500, 35), text(5000, 36));
  valid("stored_first", xz_encode(starts_stored), starts_stored);
}

Bytes one_block(const std::vector<Lzma2Chunk> &chunks, const Bytes &output,
                Check check = Check::crc32) {
  return assemble_stream({BlockPieces{lzma2_join(chunks), output}}, check);
}

std::vector<Lzma2Chunk> chunks_of(const Bytes &input, const Lzma2Options &options = {}) {
  return lzma2_chunks(lzma2_encode(input, options));
}

// Incompressible bytes in a chunk of their own, which liblzma stores (with
// a dictionary reset when they come first), then LZMA chunks.
std::vector<Lzma2Chunk> noise_then(const Bytes &noise, const Bytes &rest) {
  Lzma2Options options;
  options.sync_every = noise.size();
  return chunks_of(join(noise, rest), options);
}

// Dictionary resets after the first chunk of a block: by a stored chunk
// (then the next LZMA chunk brings properties), by an LZMA chunk, and a
// properties reset that keeps the dictionary. A decoder that missed a reset
// would give the first literal after it a context byte (there is none) and
// let matches reach back across it; the first part, 1001 bytes, also puts
// the reset at an odd position.
void dictionary_resets() {
  Bytes first = text(1001, 41), noise = random_bytes(300, 42), more = text(2000, 43);
  auto base = chunks_of(first);
  valid("dict_reset_stored_mid_block",
        one_block(join(base, noise_then(noise, more)), join(join(first, noise), more)),
        join(join(first, noise), more));
  valid("dict_reset_lzma_mid_block", one_block(join(base, chunks_of(more)), join(first, more)),
        join(first, more));
  Bytes aligned = text(1024, 44), repeats = join(slice(aligned, 100, 900), text(500, 45));
  Lzma2Options continuing;
  continuing.preset_dictionary = &aligned;
  auto carried = chunks_of(repeats, continuing);
  valid("properties_reset_keeps_dictionary",
        one_block(join(chunks_of(aligned), carried), join(aligned, repeats)),
        join(aligned, repeats));
}

// Damaged LZMA2 framing, each alone, in streams without a check (so that
// nothing but the framing rules can refuse them).
void damaged_framing() {
  Bytes first = text(1001, 51), noise = random_bytes(300, 52), more = text(2000, 53);
  Bytes output = join(join(first, noise), more);
  auto chunks = join(chunks_of(first), noise_then(noise, more));
  // chunks: [LZMA with dictionary reset...] [stored, dictionary reset] [LZMA, properties]...
  size_t stored = 0;
  while (stored + 1 < chunks.size() && chunks[stored].control != 1) ++stored;
  if (stored + 1 == chunks.size() || !chunks[stored + 1].has_properties) {
    throw std::runtime_error("no stored chunk with a dictionary reset, then properties");
  }

  auto without_properties = chunks;
  without_properties[stored + 1].control = 0xa0;
  without_properties[stored + 1].has_properties = false;
  damaged("damaged_state_reset_without_properties",
          one_block(without_properties, output, Check::none), output.size(),
          "XZ_DATA_ERROR");
  std::vector<Lzma2Chunk> block_start(without_properties.begin() + stored,
                                      without_properties.end());
  damaged("damaged_block_begins_stored_then_lzma_without_properties",
          one_block(block_start, join(noise, more), Check::none), noise.size() + more.size(),
          "XZ_DATA_ERROR");

  auto no_reset = chunks;
  no_reset[0].control = 0xc0;
  damaged("damaged_first_chunk_without_dict_reset", one_block(no_reset, output, Check::none),
          output.size(), "XZ_DATA_ERROR");
  std::vector<Lzma2Chunk> stored_first(chunks.begin() + stored, chunks.end());
  stored_first[0].control = 2;
  damaged("damaged_first_stored_chunk_without_dict_reset",
          one_block(stored_first, join(noise, more), Check::none), noise.size() + more.size(),
          "XZ_DATA_ERROR");

  // A stored chunk after another one (control 2), given the undefined 3.
  Bytes noise_long = random_bytes(70000, 54);
  auto stored_chunks = chunks_of(noise_long);
  size_t second = 0;
  while (second < stored_chunks.size() && stored_chunks[second].control != 2) ++second;
  if (second == stored_chunks.size()) throw std::runtime_error("no second stored chunk");
  stored_chunks[second].control = 3;
  damaged("damaged_control_3", one_block(stored_chunks, noise_long, Check::none),
          noise_long.size(), "XZ_DATA_ERROR");

  // The last LZMA chunk with a byte too many, and with its last byte
  // changed so that the range code does not end at zero.
  auto last_lzma = [](std::vector<Lzma2Chunk> &c) -> Lzma2Chunk & {
    for (size_t i = c.size(); i-- > 0;) {
      if (c[i].control >= 0x80) return c[i];
    }
    throw std::runtime_error("no LZMA chunk");
  };
  auto extra = chunks;
  last_lzma(extra).data.push_back(0);
  damaged("damaged_chunk_longer_than_its_symbols", one_block(extra, output, Check::none),
          output.size(), "XZ_DATA_ERROR");
  auto code = chunks;
  last_lzma(code).data.back() ^= 0x01;
  damaged("damaged_chunk_code_not_zero_at_end", one_block(code, output, Check::none),
          output.size(), "XZ_DATA_ERROR");

  // A dictionary reset (0xe0) where the encoder kept the dictionary: the
  // chunk's matches reach back before the reset.
  Bytes aligned = text(1024, 55), repeats = join(slice(aligned, 100, 900), text(500, 56));
  Lzma2Options continuing;
  continuing.preset_dictionary = &aligned;
  auto carried = join(chunks_of(aligned), chunks_of(repeats, continuing));
  for (Lzma2Chunk &c : carried) {
    if (&c != &carried.front() && c.control == 0xc0) {
      c.control = 0xe0;
      break;
    }
  }
  damaged("damaged_dict_reset_with_matches_before_it",
          one_block(carried, join(aligned, repeats), Check::none),
          aligned.size() + repeats.size(), "XZ_DATA_ERROR");
}

// Matches that reach further back than the block header's dictionary.
void damaged_dictionary_size() {
  for (size_t distance : {4096 + 1, 5000}) {
    Bytes piece = random_bytes(distance, 61);
    Bytes input = join(piece, piece);
    BlockPieces block{lzma2_encode(input, {}), input, 4096};
    damaged("damaged_match_beyond_dict_" + std::to_string(distance),
            assemble_stream({block}, Check::none), input.size(), "XZ_DATA_ERROR");
  }
  Bytes piece = random_bytes(4096, 62);
  Bytes input = join(piece, piece);
  valid("match_at_dict_size",
        assemble_stream({BlockPieces{lzma2_encode(input, {}), input, 4096}}, Check::none),
        input);
}

void set_le32(Bytes &b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Rebuilds the index from its fields with the record count written in two
// bytes (a superfluous zero byte), then the footer's backward size.
Bytes with_long_index_count(const Bytes &stream) {
  size_t index = index_offset(stream), footer = stream.size() - 12;
  if (stream[index + 1] & 0x80) throw std::runtime_error("count already long");
  size_t unpadded_end = footer - 4;
  while (stream[unpadded_end - 1] == 0) --unpadded_end; // index padding
  Bytes out(stream.begin(), stream.begin() + index + 1);
  out.push_back(stream[index + 1] | 0x80);
  out.push_back(0);
  out.insert(out.end(), stream.begin() + index + 2, stream.begin() + unpadded_end);
  while ((out.size() - index) % 4 != 0) out.push_back(0);
  size_t crc_at = out.size();
  out.resize(crc_at + 4);
  reseal(out, index, crc_at, crc_at);
  size_t new_footer = out.size();
  out.insert(out.end(), stream.begin() + footer, stream.end());
  set_le32(out, new_footer + 4, static_cast<uint32_t>((new_footer - index) / 4 - 1));
  reseal(out, new_footer + 4, new_footer + 10, new_footer);
  return out;
}

// The stream's own structures damaged, each alone.
void damaged_structures() {
  Bytes input = text(3001, 71);
  std::vector<size_t> cut = {1500};
  Bytes stream = xz_encode(input, false, Check::none, cut);

  for (int delta : {+1, -1}) {
    Bytes wrong = stream;
    size_t footer = wrong.size() - 12;
    uint32_t backward = wrong[footer + 4] | wrong[footer + 5] << 8;
    set_le32(wrong, footer + 4, backward + delta);
    reseal(wrong, footer + 4, footer + 10, footer);
    damaged(std::string("damaged_backward_size_") + (delta > 0 ? "plus_1" : "minus_1"), wrong,
            input.size(), "XZ_DATA_ERROR");
  }

  damaged("damaged_index_count_not_minimal", with_long_index_count(stream), input.size(),
          "XZ_DATA_ERROR");

  // Index padding that is not zero, under a CRC that covers it.
  Bytes padded = stream;
  size_t crc_at = padded.size() - 12 - 4;
  if (padded[crc_at - 1] != 0) throw std::runtime_error("no index padding");
  padded[crc_at - 1] = 0x01;
  reseal(padded, index_offset(padded), crc_at, crc_at);
  damaged("damaged_index_padding", padded, input.size(), "XZ_DATA_ERROR");

  // Block padding: LZMA2 data of a length that is not a multiple of 4.
  for (size_t size = 3000;; ++size) {
    Bytes words = text(size, 72);
    Bytes lzma2 = lzma2_encode(words, {});
    BlockPieces block{lzma2, words};
    block.sizes_in_header = true;
    Bytes header_only = assemble_stream({block}, Check::none);
    size_t header = first_block_header_size(header_only);
    if ((header + lzma2.size()) % 4 == 0) continue;
    block.padding_byte = 0x01;
    damaged("damaged_block_padding", assemble_stream({block}, Check::none), words.size(),
            "XZ_DATA_ERROR");

    // The header's compressed size with a superfluous zero byte, taken
    // from the header padding.
    Bytes longer = header_only;
    size_t field = kFirstBlockHeader + 2;
    size_t last = field;
    while (longer[last] & 0x80) ++last;
    size_t crc_at = kFirstBlockHeader + header - 4;
    if (longer[crc_at - 1] != 0) throw std::runtime_error("no header padding");
    longer.insert(longer.begin() + last + 1, 0);
    longer.erase(longer.begin() + crc_at);
    longer[last] |= 0x80;
    reseal(longer, kFirstBlockHeader, crc_at, crc_at);
    damaged("damaged_block_size_not_minimal", longer, words.size(), "XZ_DATA_ERROR");
    break;
  }
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  out_dir = argv[1];
  try {
    manifest << "# NAME OUTPUT_SIZE RESULT: NAME.xz decodes into exactly OUTPUT_SIZE bytes;\n"
                "# RESULT is this decoder's xz_ret. XZ_STREAM_END: liblzma decodes NAME.xz to\n"
                "# OUTPUT_SIZE bytes. Any other: liblzma refuses it, and OUTPUT_SIZE is what\n"
                "# the stream would decode to without its damage.\n";
    matches_at_distances();
    output_sizes();
    flushes();
    arm_blocks_at_unaligned_addresses();
    stored_chunks();
    dictionary_resets();
    damaged_framing();
    damaged_dictionary_size();
    damaged_structures();
    std::string lines = manifest.str();
    write_file("manifest.txt", Bytes(lines.begin(), lines.end()));
  } catch (const std::exception &e) {
    fprintf(stderr, "make_stream_fixtures: %s\n", e.what());
    return 1;
  }
  return 0;
}
