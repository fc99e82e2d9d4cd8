// The image builder keeps the user's files: what it refuses leaves every
// file as it was, and a build that fails part-way leaves none of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>

#include "tests/harness/host_program.h"

namespace fs = std::filesystem;

namespace {

std::string read_text(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void write_text(const fs::path &path, const std::string &text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string random_bytes(size_t size) {
  std::mt19937 random(11);
  std::string bytes(size, '\0');
  for (char &b : bytes) b = static_cast<char>(random());
  return bytes;
}

// Every entry under `dir` with what it holds (a link's target, a file's
// bytes), so that a comparison shows any file made, changed or removed.
std::map<std::string, std::string> snapshot(const fs::path &dir) {
  std::map<std::string, std::string> entries;
  for (const auto &entry : fs::recursive_directory_iterator(dir)) {
    std::string name = fs::relative(entry.path(), dir).string();
    if (entry.is_symlink()) entries[name] = "-> " + fs::read_symlink(entry.path()).string();
    else if (entry.is_regular_file()) entries[name] = read_text(entry.path());
    else entries[name] = "folder";
  }
  return entries;
}

// A fresh folder per case with a small kernel in it.
fs::path case_folder(const std::string &name) {
  fs::path dir = fs::path(WORK_DIR) / "builder" / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  write_text(dir / "kernel", random_bytes(5000));
  return dir;
}

struct Refusal {
  const char *name;
  std::function<void(const fs::path &dir)> prepare;
  const char *kernel;  // both relative to the case's folder
  const char *output;
  const char *message;
};

const Refusal REFUSALS[] = {
    {"OutputIsTheKernel", [](const fs::path &) {}, "kernel", "kernel", "is the kernel"},
    {"OutputIsTheKernelByAnotherPath",
     [](const fs::path &dir) { fs::create_directory(dir / "sub"); }, "kernel", "sub/../kernel",
     "is the kernel"},
    {"OutputIsASymbolicLinkToTheKernel",
     [](const fs::path &dir) { fs::create_symlink("kernel", dir / "boot.img"); }, "kernel",
     "boot.img", "is the kernel"},
    {"OutputIsAHardLinkOfTheKernel",
     [](const fs::path &dir) { fs::create_hard_link(dir / "kernel", dir / "boot.img"); },
     "kernel", "boot.img", "is the kernel"},
    {"KernelIsASymbolicLinkToTheOutput",
     [](const fs::path &dir) { fs::create_symlink("kernel", dir / "link"); }, "link", "kernel",
     "is the kernel"},
    {"TheElfBesideTheOutputIsTheKernel",
     [](const fs::path &dir) { fs::rename(dir / "kernel", dir / "boot.img.elf"); },
     "boot.img.elf", "boot.img", "is the kernel"},
    {"EmptyKernel", [](const fs::path &dir) { write_text(dir / "kernel", ""); }, "kernel",
     "boot.img", "is empty"},
    {"OutputInAMissingFolder", [](const fs::path &) {}, "kernel", "missing/boot.img",
     "no folder"},
};

void PrintTo(const Refusal &c, std::ostream *out) { *out << c.name; }

class BuilderRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(BuilderRefusal, SaysWhyAndWritesNothing) {
  const Refusal &c = GetParam();
  fs::path dir = case_folder(c.name);
  c.prepare(dir);
  auto before = snapshot(dir);
  ProgramEnd end = run_program_to_end(
      {MKIMAGE, "--kernel", (dir / c.kernel).string(), "--output", (dir / c.output).string()});
  EXPECT_EQ(end.exit_status, 1) << end.output;
  EXPECT_NE(end.output.find(c.message), std::string::npos) << end.output;
  EXPECT_EQ(snapshot(dir), before) << "files were written or changed";
}

INSTANTIATE_TEST_SUITE_P(Cases, BuilderRefusal, ::testing::ValuesIn(REFUSALS),
                         [](const auto &info) { return std::string(info.param.name); });

// The link configuration with one tool replaced by a script that runs the
// real tool and then fails when `fails_when` (a shell test) holds.
fs::path config_with_failing_tool(const fs::path &dir, const std::string &tool,
                                  const std::string &fails_when) {
  std::ifstream in(LINK_CONFIG);
  std::string config;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(tool + "=", 0) == 0) {
      fs::path script = dir / ("failing-" + tool);
      write_text(script, "#!/bin/sh\n'" + line.substr(tool.size() + 1) + "' \"$@\" || exit 1\n" +
                             "if " + fails_when + "; then exit 1; fi\n");
      fs::permissions(script, fs::perms::owner_all);
      line = tool + "=" + script.string();
    }
    config += line + "\n";
  }
  write_text(dir / "boot-link.cfg", config);
  return dir / "boot-link.cfg";
}

struct FailingStep {
  const char *name;
  const char *tool;
  const char *fails_when;
};

// Each step fails after its tool has written its output.
const FailingStep FAILING_STEPS[] = {
    {"PayloadObject", "objcopy", "[ \"$1\" = -I ]"},
    {"Link", "ld", "true"},
    {"FlatImage", "objcopy", "[ \"$1\" = -O ]"},
};

void PrintTo(const FailingStep &step, std::ostream *out) { *out << step.name; }

class BuilderFailure : public ::testing::TestWithParam<FailingStep> {};

TEST_P(BuilderFailure, LeavesNoneOfItsFilesBehind) {
  const FailingStep &step = GetParam();
  fs::path dir = case_folder(std::string("Failing") + step.name);
  fs::path config = config_with_failing_tool(dir, step.tool, step.fails_when);
  auto before = snapshot(dir);
  ProgramEnd end = run_program_to_end({MKIMAGE, "--kernel", (dir / "kernel").string(), "--config",
                                       config.string(), "--output", (dir / "boot.img").string()});
  EXPECT_EQ(end.exit_status, 1) << end.output;
  EXPECT_NE(end.output.find("command failed"), std::string::npos) << end.output;
  EXPECT_EQ(snapshot(dir), before) << "boot.img, boot.img.elf or boot.img.work stayed";
}

INSTANTIATE_TEST_SUITE_P(Steps, BuilderFailure, ::testing::ValuesIn(FAILING_STEPS),
                         [](const auto &info) { return std::string(info.param.name); });

// Without the memory its dictionary needs, liblzma cannot start the encoder:
// the message names the cause in words.
TEST(BuilderEncodingFailure, NamesLiblzmasReason) {
  fs::path dir = case_folder("EncoderWithoutMemory");
  write_text(dir / "kernel", random_bytes(8 << 20));
  auto before = snapshot(dir);
  ProgramEnd end = run_program_to_end({"prlimit", "--as=" + std::to_string(64 << 20), MKIMAGE,
                                       "--kernel", (dir / "kernel").string(), "--output",
                                       (dir / "boot.img").string()});
  EXPECT_EQ(end.exit_status, 1) << end.output;
  EXPECT_NE(end.output.find("LZMA_MEM_ERROR (cannot allocate memory)"), std::string::npos)
      << end.output;
  EXPECT_EQ(snapshot(dir), before);
}

}  // namespace
