// The image builder keeps the user's files: what it refuses leaves every
// file as it was, a build beside the user's files touches none of them but
// its outputs, and a build that fails part-way leaves none of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "tests/harness/host_program.h"
#include "tests/image_layout/builder_fixture.h"

namespace fs = std::filesystem;

namespace {

// A refusal in the builder's own words: the path and the reason.
struct Refusal {
  const char *name;
  std::function<void(const fs::path &dir)> prepare;
  const char *kernel;  // both relative to the case's folder, unless absolute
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
    {"OutputIsAnEmptyFolder", [](const fs::path &dir) { fs::create_directory(dir / "boot.img"); },
     "kernel", "boot.img", "boot.img is a folder"},
    {"OutputIsAFolderWithFiles",
     [](const fs::path &dir) {
       fs::create_directory(dir / "boot.img");
       write_text(dir / "boot.img" / "notes", "the user's");
     },
     "kernel", "boot.img", "boot.img is a folder"},
    {"OutputIsALinkToAFolder",
     [](const fs::path &dir) {
       fs::create_directory(dir / "images");
       fs::create_directory_symlink("images", dir / "boot.img");
     },
     "kernel", "boot.img", "boot.img is a folder"},
    {"TheElfBesideTheOutputIsAFolder",
     [](const fs::path &dir) { fs::create_directory(dir / "boot.img.elf"); }, "kernel", "boot.img",
     "boot.img.elf is a folder"},
    {"KernelIsMissing", [](const fs::path &) {}, "no-kernel", "boot.img",
     "no-kernel: No such file or directory"},
    {"KernelIsDevZero", [](const fs::path &) {}, "/dev/zero", "boot.img",
     "/dev/zero: not a regular file but a character device"},
    {"KernelIsAFifo", [](const fs::path &dir) { mkfifo((dir / "fifo").c_str(), 0644); }, "fifo",
     "boot.img", "fifo: not a regular file but a FIFO"},
    {"KernelIsAFolder", [](const fs::path &dir) { fs::create_directory(dir / "folder"); }, "folder",
     "boot.img", "folder: Is a directory"},
};

void PrintTo(const Refusal &c, std::ostream *out) { *out << c.name; }

class BuilderRefusal : public ::testing::TestWithParam<Refusal> {};

// Under a memory limit and a time limit, so that a builder that reads
// /dev/zero or waits on the FIFO fails the case instead of the machine.
TEST_P(BuilderRefusal, SaysWhyAndWritesNothing) {
  const Refusal &c = GetParam();
  fs::path dir = case_folder(c.name);
  c.prepare(dir);
  auto before = snapshot(dir);
  fs::path kernel = fs::path(c.kernel).is_absolute() ? fs::path(c.kernel) : dir / c.kernel;
  ProgramEnd end =
      run_program_to_end({"timeout", "60", "prlimit", "--as=" + std::to_string(1 << 30), MKIMAGE,
                          "--kernel", kernel.string(), "--output", (dir / c.output).string()});
  EXPECT_EQ(end.exit_status, 1) << end.output;
  EXPECT_NE(end.output.find(c.message), std::string::npos) << end.output;
  EXPECT_EQ(snapshot(dir), before) << "files were written or changed";
}

INSTANTIATE_TEST_SUITE_P(Cases, BuilderRefusal, ::testing::ValuesIn(REFUSALS),
                         [](const auto &info) { return std::string(info.param.name); });

// Permission bits do not stop root's capabilities to override them, so as
// root the builder runs without those (whatever the build tree's own
// permissions, which another user might not be let through); the file is
// refused by the reason the system gives.
TEST(BuilderKernel, AnUnreadableKernelIsRefusedWithTheReason) {
  fs::path dir = case_folder("UnreadableKernel");
  fs::permissions(dir / "kernel", fs::perms::none);
  auto before = snapshot(dir);
  std::vector<std::string> argv;
  if (geteuid() == 0) argv = {"setpriv", "--bounding-set", "-dac_override,-dac_read_search"};
  argv.insert(argv.end(), {MKIMAGE, "--kernel", (dir / "kernel").string(), "--output",
                           (dir / "boot.img").string()});
  ProgramEnd end = run_program_to_end(argv);
  EXPECT_EQ(end.exit_status, 1) << end.output;
  EXPECT_NE(end.output.find("kernel: Permission denied"), std::string::npos) << end.output;
  EXPECT_EQ(snapshot(dir), before);
}

// A sparse file one byte larger than the size word can hold is refused by
// its size: the builder reads none of it, as the kernel's count of the bytes
// it read for the process shows (prlimit runs the builder in its own place,
// under a memory limit that keeps a faulty builder from taking the
// machine's memory).
TEST(BuilderKernel, AKernelPastTheSizeWordIsRefusedWithoutReadingIt) {
  fs::path dir = case_folder("SparseKernel");
  fs::resize_file(dir / "kernel", (uint64_t{1} << 32));
  fs::path log = dir.string() + ".log";
  pid_t pid = start_program({"prlimit", "--as=" + std::to_string(1 << 30), MKIMAGE, "--kernel",
                             (dir / "kernel").string(), "--output", (dir / "boot.img").string()},
                            log);
  siginfo_t info;
  ASSERT_EQ(waitid(P_PID, pid, &info, WEXITED | WNOWAIT), 0);
  std::string io = read_proc_file("/proc/" + std::to_string(pid) + "/io");
  int status = wait_for(pid);
  fs::remove(dir / "kernel");
  ASSERT_TRUE(WIFEXITED(status)) << read_text(log);
  EXPECT_EQ(WEXITSTATUS(status), 1) << read_text(log);
  EXPECT_NE(read_text(log).find("kernel: larger than the 4294967295 bytes that the image's size "
                                "word can hold (4294967296 bytes)"),
            std::string::npos)
      << read_text(log);
  size_t rchar = io.find("rchar: ");
  ASSERT_NE(rchar, std::string::npos) << io;
  EXPECT_LT(std::stoull(io.substr(rchar + 7)), 1u << 20) << io;
}

// --bss-size: decimal, or hexadecimal after 0x, within 32 bits.
struct SizeCase {
  const char *text;
  bool accepted;
  uint32_t value;       // in the extension table, when accepted
  const char *message;  // when refused
};

const SizeCase SIZE_CASES[] = {
    {"0", true, 0, nullptr},
    {"233272", true, 233272, nullptr},
    {"0x38f38", true, 0x38f38, nullptr},
    {"0X38F38", true, 0x38f38, nullptr},
    {"0x000000000000ffff", true, 0xffff, nullptr},
    {"4294967295", true, 0xffffffff, nullptr},
    {"0xffffffff", true, 0xffffffff, nullptr},
    {"4294967296", false, 0, "more than 32 bits"},
    {"18446744073709551616", false, 0, "more than 32 bits"},
    {"18446744073709551617", false, 0, "more than 32 bits"},
    {"0x100000000", false, 0, "more than 32 bits"},
    {"0x10000000000000000", false, 0, "more than 32 bits"},
    {"010", false, 0, "a leading zero could mean octal"},
    {"00", false, 0, "a leading zero could mean octal"},
    {"", false, 0, "not a decimal or 0x-hexadecimal number"},
    {"0x", false, 0, "not a decimal or 0x-hexadecimal number"},
    {"-1", false, 0, "not a decimal or 0x-hexadecimal number"},
    {"+1", false, 0, "not a decimal or 0x-hexadecimal number"},
    {" 1", false, 0, "not a decimal or 0x-hexadecimal number"},
    {"1k", false, 0, "not a decimal or 0x-hexadecimal number"},
    {"0x-1", false, 0, "not a decimal or 0x-hexadecimal number"},
    {"0o17", false, 0, "not a decimal or 0x-hexadecimal number"},
};

void PrintTo(const SizeCase &c, std::ostream *out) { *out << '"' << c.text << '"'; }

class BuilderBssSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(BuilderBssSize, DecimalOrHexWithin32Bits) {
  const SizeCase &c = GetParam();
  fs::path dir = case_folder("BssSize");
  auto before = snapshot(dir);
  ProgramEnd end = run_program_to_end({MKIMAGE, "--kernel", (dir / "kernel").string(), "--bss-size",
                                       c.text, "--output", (dir / "boot.img").string()});
  if (c.accepted) {
    ASSERT_EQ(end.exit_status, 0) << end.output;
    uint32_t bss = 0;
    ASSERT_TRUE(is_whole_image(dir / "boot.img", read_text(dir / "kernel"), &bss));
    EXPECT_EQ(bss, c.value);
  } else {
    EXPECT_EQ(end.exit_status, 2) << end.output;
    EXPECT_NE(end.output.find(std::string("--bss-size ") + c.text + ": " + c.message),
              std::string::npos)
        << end.output;
    EXPECT_EQ(snapshot(dir), before);
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, BuilderBssSize, ::testing::ValuesIn(SIZE_CASES));

// A build among the user's files, run from the case's folder with relative
// paths: it writes its two outputs and changes nothing else.
struct Beside {
  const char *name;
  std::function<void(const fs::path &dir)> prepare;
  const char *kernel;
  const char *output;
};

const Beside BESIDE[] = {
    {"FolderNamedLikeTheOldWorkFolderHoldsTheKernel",
     [](const fs::path &dir) {
       fs::create_directory(dir / "boot.img.work");
       fs::rename(dir / "kernel", dir / "boot.img.work" / "velto.bin");
     },
     "boot.img.work/velto.bin", "boot.img"},
    {"LinkNamedLikeTheOldWorkFolderPointsToAFolder",
     [](const fs::path &dir) {
       fs::create_directory(dir / "elsewhere");
       write_text(dir / "elsewhere" / "payload.bin", "the user's");
       write_text(dir / "elsewhere" / "payload.o", "the user's");
       fs::create_directory_symlink("elsewhere", dir / "boot.img.work");
     },
     "kernel", "boot.img"},
    {"PreviousOutputs",
     [](const fs::path &dir) {
       write_text(dir / "boot.img", "the previous image");
       write_text(dir / "boot.img.elf", "the previous ELF");
     },
     "kernel", "boot.img"},
    {"OutputIsALinkToAFile",
     [](const fs::path &dir) {
       write_text(dir / "kept.img", "the user's");
       fs::create_symlink("kept.img", dir / "boot.img");
     },
     "kernel", "boot.img"},
    {"OutputLooksLikeAnOption", [](const fs::path &) {}, "kernel", "-o4.img"},
    {"OutputIsALongOption", [](const fs::path &) {}, "kernel", "--version"},
    {"OutputIsADash", [](const fs::path &) {}, "kernel", "-"},
    {"OutputInAFolderThatLooksLikeAnOption",
     [](const fs::path &dir) { fs::create_directory(dir / "-d"); }, "kernel", "-d/boot.img"},
    {"KernelLooksLikeAnOption", [](const fs::path &dir) { fs::rename(dir / "kernel", dir / "-k"); },
     "-k", "boot.img"},
};

void PrintTo(const Beside &c, std::ostream *out) { *out << c.name; }

class BuilderBeside : public ::testing::TestWithParam<Beside> {};

TEST_P(BuilderBeside, WritesItsOutputsAndNothingElse) {
  const Beside &c = GetParam();
  fs::path dir = case_folder(c.name);
  c.prepare(dir);
  const std::string kernel = read_text(dir / c.kernel);
  const std::string output = c.output, elf = output + ".elf";
  auto expected = snapshot(dir);
  expected.erase(output);
  expected.erase(elf);
  fs::path log = dir.string() + ".log";
  int status =
      wait_for(start_program({MKIMAGE, "--kernel", c.kernel, "--output", c.output}, log, dir));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << read_text(log);
  EXPECT_TRUE(is_whole_image(dir / output, kernel));
  EXPECT_EQ(read_text(dir / elf).substr(0, 4),
            "\x7f"
            "ELF");
  auto after = snapshot(dir);
  after.erase(output);
  after.erase(elf);
  EXPECT_EQ(after, expected) << "a file but the outputs was written, changed or removed";
}

INSTANTIATE_TEST_SUITE_P(Cases, BuilderBeside, ::testing::ValuesIn(BESIDE),
                         [](const auto &info) { return std::string(info.param.name); });

struct FailingStep {
  const char *name;
  const char *tool;
  const char *fails_when;  // a shell test on the tool's arguments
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
  write_text(dir / "boot.img", "the previous image");
  write_text(dir / "boot.img.elf", "the previous ELF");
  fs::path config = config_with_wrapped_tool(
      dir, step.tool,
      "\"$TOOL\" \"$@\" || exit 1\nif " + std::string(step.fails_when) + "; then exit 1; fi");
  auto before = snapshot(dir);
  ProgramEnd end = run_program_to_end({MKIMAGE, "--kernel", (dir / "kernel").string(), "--config",
                                       config.string(), "--output", (dir / "boot.img").string()});
  EXPECT_EQ(end.exit_status, 1) << end.output;
  EXPECT_NE(end.output.find("command failed"), std::string::npos) << end.output;
  EXPECT_EQ(snapshot(dir), before) << "the previous outputs changed or a work file stayed";
}

INSTANTIATE_TEST_SUITE_P(Steps, BuilderFailure, ::testing::ValuesIn(FAILING_STEPS),
                         [](const auto &info) { return std::string(info.param.name); });

// Without the memory its dictionary needs, liblzma cannot start the encoder:
// the message names the cause in words.
TEST(BuilderEncodingFailure, NamesLiblzmasReason) {
  fs::path dir = case_folder("EncoderWithoutMemory", 8 << 20);
  auto before = snapshot(dir);
  ProgramEnd end =
      run_program_to_end({"prlimit", "--as=" + std::to_string(64 << 20), MKIMAGE, "--kernel",
                          (dir / "kernel").string(), "--output", (dir / "boot.img").string()});
  EXPECT_EQ(end.exit_status, 1) << end.output;
  EXPECT_NE(end.output.find("LZMA_MEM_ERROR (cannot allocate memory)"), std::string::npos)
      << end.output;
  EXPECT_EQ(snapshot(dir), before);
}

}  // namespace
