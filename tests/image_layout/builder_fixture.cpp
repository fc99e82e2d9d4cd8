/*
 * Gives the image builder's tests their input files, checks of what a build leaves behind, and
 * views of the processes it starts. A stop test makes a case folder, derives a link configuration
 * in it, takes a snapshot, starts the builder, waits for it and compares a second snapshot with
 * the first. The process views read /proc afresh on each call, so an answer may be out of date
 * once it is returned.
 */
#include "tests/image_layout/builder_fixture.h"

#include <fcntl.h>
#include <lzma.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

extern char **environ;

std::string read_text(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_text(const fs::path &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string random_bytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  // The standard fixes this generator's sequence, so one seed gives the same bytes on every run;
  // each draw keeps its low 8 bits.
  for (char &b : bytes) b = static_cast<char>(random());
  return bytes;
}

namespace {

// A short text's own words; a longer file's size and a hash of its bytes.
std::string file_summary(const std::string &bytes) {
  // The explicit length 2 keeps the NUL in the search set. std::hash promises equal results only
  // within one run of the program, so summaries that use it are for comparing, not for storing.
  if (bytes.size() <= 64 && bytes.find_first_of(std::string("\0\x7f", 2)) == std::string::npos)
    return bytes;
  return std::to_string(bytes.size()) + " bytes, hash " +
         std::to_string(std::hash<std::string>()(bytes));
}

}  // namespace

std::map<std::string, std::string> snapshot(const fs::path &dir) {
  std::map<std::string, std::string> entries;
  for (const auto &entry : fs::recursive_directory_iterator(dir)) {
    std::string name = entry.path().lexically_relative(dir).string();
    // Links are tested first because is_regular_file and is_directory follow them; a link to a
    // file would otherwise be recorded by that file's contents.
    if (entry.is_symlink())
      entries[name] = "-> " + fs::read_symlink(entry.path()).string();
    else if (entry.is_regular_file())
      entries[name] = file_summary(read_text(entry.path()));
    else if (entry.is_directory())
      entries[name] = "folder";
    else
      entries[name] = "special file";
  }
  return entries;
}

fs::path case_folder(const std::string &name, size_t kernel_size) {
  fs::path dir = fs::path(WORK_DIR) / "builder" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  write_text(dir / "kernel", random_bytes(kernel_size));
  return dir;
}

namespace {

uint32_t word_at(const std::string &bytes, size_t offset) {
  uint32_t value = 0;
  // Little-endian, built from the highest byte down: bytes 18 28 6f 01 give 0x016f2818. at()
  // throws std::out_of_range past the end.
  for (int i = 3; i >= 0; --i) value = value << 8 | uint8_t(bytes.at(offset + i));
  return value;
}

// Whether an XZ stream starts at `start` that decodes to `kernel` and ends
// exactly at `end`.
bool stream_decodes_to(const std::string &image, size_t start, size_t end,
                       const std::string &kernel) {
  // One byte of room beyond the kernel exposes a stream that decodes to more: with 5000 bytes
  // expected, a longer one reaches 5001 or fails for lack of room, and neither passes.
  std::string out(kernel.size() + 1, '\0');
  uint64_t memlimit = UINT64_MAX;
  size_t in_pos = 0, out_pos = 0;
  lzma_ret ret = lzma_stream_buffer_decode(
      &memlimit, 0, nullptr, reinterpret_cast<const uint8_t *>(image.data()) + start, &in_pos,
      end - start, reinterpret_cast<uint8_t *>(&out[0]), &out_pos, out.size());
  return ret == LZMA_OK && in_pos == end - start && out.compare(0, out_pos, kernel) == 0 &&
         out_pos == kernel.size();
}

}  // namespace

testing::AssertionResult is_whole_image(const fs::path &path, const std::string &kernel,
                                        uint32_t *bss_size) {
  const std::string image = read_text(path);
  if (image.size() < 0x1000) return testing::AssertionFailure() << path << " is cut short";
  if (word_at(image, 0x24) != 0x016f2818 || word_at(image, 0x2c) != image.size())
    return testing::AssertionFailure() << path << ": " << image.size()
                                       << " bytes against the header's " << word_at(image, 0x2c);
  uint32_t table = word_at(image, 0x38);
  if (table + 16 > image.size() || image.compare(table + 4, 4, "KLSZ") != 0)
    return testing::AssertionFailure() << path << ": no extension table at " << table;
  // The table holds the size word's place in the file, not the size itself, so the value is read
  // in two steps.
  uint32_t size_word = word_at(image, table + 8);
  if (size_word + 4 > image.size() || word_at(image, size_word) != kernel.size())
    return testing::AssertionFailure() << path << ": the size word does not hold the kernel's size";
  if (bss_size) *bss_size = word_at(image, table + 12);
  // The stream begins at some XZ header magic before the size word; the
  // read-only data may hold the magic too, so each place is tried.
  const std::string magic(
      "\xfd"
      "7zXZ\0",
      6);
  // A failed find gives npos, which is larger than any size_word, so it ends the loop too.
  for (size_t at = image.find(magic); at < size_word; at = image.find(magic, at + 1))
    if (stream_decodes_to(image, at, size_word, kernel)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << path << ": no XZ stream ending at the size word decodes "
                                     << "to the kernel";
}

namespace {

// The link configuration with the line for `key` replaced by `key=value`.
fs::path config_with(const fs::path &dir, const std::string &key,
                     const std::function<std::string(const std::string &)> &value_for,
                     const fs::path &base) {
  std::ifstream in(base);
  std::string config;
  for (std::string line; std::getline(in, line);) {
    // Only a key at the very start of a line counts: for the key "ld", the line "ld=/usr/bin/ld"
    // passes "/usr/bin/ld" to value_for, while "old=x" is copied as it is.
    if (line.rfind(key + "=", 0) == 0) line = key + "=" + value_for(line.substr(key.size() + 1));
    config += line + "\n";
  }
  // The base has been read to its end by now, so it may be this same file; that lets one
  // replacement be applied on top of another.
  write_text(dir / "boot-link.cfg", config);
  return dir / "boot-link.cfg";
}

}  // namespace

fs::path config_with_wrapped_tool(const fs::path &dir, const std::string &tool,
                                  const std::string &body, const fs::path &base) {
  return config_with(
      dir, tool,
      [&](const std::string &real) {
        fs::path script = dir / ("wrapped-" + tool);
        write_text(script, "#!/bin/sh\nTOOL='" + real + "'\n" + body + "\n");
        fs::permissions(script, fs::perms::owner_all);
        return script.string();
      },
      base);
}

fs::path config_with_file(const fs::path &dir, const std::string &key, const fs::path &path,
                          const fs::path &base) {
  return config_with(
      dir, key, [&](const std::string &) { return path.string(); }, base);
}

pid_t start_program(const std::vector<std::string> &argv, const fs::path &log,
                    const fs::path &cwd) {
  std::vector<char *> pointers;
  for (const std::string &a : argv) pointers.push_back(const_cast<char *>(a.c_str()));
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The order matters: descriptor 2 is copied from 1 after 1 has become the log, so both share one
  // file position and neither overwrites the other. The directory changes last, so a relative log
  // path is still taken from the caller's directory.
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  pid_t pid;
  int error = posix_spawnp(&pid, pointers[0], &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + argv[0]);
  return pid;
}

int wait_for(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

std::string read_proc_file(const std::string &path) {
  std::string text;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
  close(fd);
  return text;
}

std::vector<pid_t> children_of(pid_t pid) {
  std::istringstream in(read_proc_file("/proc/" + std::to_string(pid) + "/task/" +
                                       std::to_string(pid) + "/children"));
  std::vector<pid_t> children;
  for (pid_t child; in >> child;) children.push_back(child);
  return children;
}

namespace {

// The fields of /proc/PID/stat after the command name: state, parent,
// process group, ...
std::vector<std::string> stat_fields(pid_t pid) {
  std::string stat = read_proc_file("/proc/" + std::to_string(pid) + "/stat");
  // The command name may itself hold spaces and parentheses, so the last one closes it: "7 (a) b)
  // S 1 7" leaves the fields S, 1 and 7.
  size_t name_end = stat.rfind(')');
  if (name_end == std::string::npos) return {};
  std::istringstream rest(stat.substr(name_end + 1));
  std::vector<std::string> fields;
  for (std::string field; rest >> field;) fields.push_back(field);
  return fields;
}

}  // namespace

char process_state(pid_t pid) {
  std::vector<std::string> fields = stat_fields(pid);
  return fields.empty() ? 0 : fields[0][0];
}

std::vector<pid_t> live_members_of_group(pid_t group) {
  std::vector<pid_t> members;
  for (const auto &entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    pid_t pid = std::stoi(name);
    std::vector<std::string> fields = stat_fields(pid);
    // A process may end between the listing and this read; its fields are then empty and the size
    // test skips it. With the fields S, 1 and 7, the group compared is 7.
    if (fields.size() > 2 && std::stoi(fields[2]) == group && fields[0] != "Z" && fields[0] != "X")
      members.push_back(pid);
  }
  return members;
}
