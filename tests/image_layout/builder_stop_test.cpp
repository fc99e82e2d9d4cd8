// The image builder stopped by SIGINT, SIGTERM or SIGHUP at several points
// of a build, and two builders writing one output at once: a stopped build
// ends by its signal with no tool of its own still running and the folder
// as it was; each of two builders at once ends with a whole image.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "tests/harness/qemu_boot.h"
#include "tests/image_layout/builder_fixture.h"

namespace fs = std::filesystem;

namespace {

bool has_ended(pid_t pid) {
  char state = process_state(pid);
  return state == 0 || state == 'Z';
}

// Stops mkimage and waits until it is stopped.
void hold(pid_t pid) {
  kill(pid, SIGSTOP);
  while (process_state(pid) != 'T' && !has_ended(pid)) usleep(100);
}

// The processes below `pid`, children first.
std::vector<pid_t> descendants_of(pid_t pid) {
  std::vector<pid_t> all;
  for (pid_t child : children_of(pid)) {
    all.push_back(child);
    for (pid_t below : descendants_of(child)) all.push_back(below);
  }
  return all;
}

// Where a build is stopped, and how the test gets it there and holds it:
// mkimage itself stopped while it compresses; a tool (wrapped in a script)
// stopped by itself before it starts or once it has written its output; or
// ld blocked in reading an input that is a FIFO, after it has made its
// output file.
enum class Hold { mkimage_compressing, tool_stopped, ld_reading_fifo };

struct StopPoint {
  const char *name;
  Hold hold;
  const char *tool;     // the tool wrapped (always for tool_stopped) ...
  const char *wrapper;  // ... in this script body
  size_t kernel_size;
};

const StopPoint STOP_POINTS[] = {
    // Long enough to compress that the test finds it at it.
    {"WhileThePayloadIsCompressed", Hold::mkimage_compressing, nullptr, nullptr, 8 << 20},
    {"AsObjcopyStartsOnThePayload", Hold::tool_stopped, "objcopy",
     "if [ \"$1\" = -I ]; then kill -STOP $$; fi\nexec \"$TOOL\" \"$@\"", 5000},
    {"WhileLdRuns", Hold::ld_reading_fifo, nullptr, nullptr, 5000},
    // ld runs as the script's child: killing the script alone would leave it.
    {"WhileLdRunsUnderAScript", Hold::ld_reading_fifo, "ld", "\"$TOOL\" \"$@\"", 5000},
    {"OnceLdHasWrittenTheElf", Hold::tool_stopped, "ld",
     "\"$TOOL\" \"$@\" || exit 1\nkill -STOP $$", 5000},
    {"OnceObjcopyHasWrittenTheImage", Hold::tool_stopped, "objcopy",
     "\"$TOOL\" \"$@\" || exit 1\nif [ \"$1\" = -O ]; then kill -STOP $$; fi", 5000},
};

void PrintTo(const StopPoint &point, std::ostream *out) { *out << point.name; }

const int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

class BuilderStopped : public ::testing::TestWithParam<std::tuple<StopPoint, int>> {
 protected:
  void TearDown() override {
    // What a faulty builder left running is ended here, after the checks.
    for (pid_t pid : tools_)
      if (!has_ended(pid)) kill(pid, SIGKILL);
    if (fifo_writer_ >= 0) close(fifo_writer_);
  }

  // Waits until the build reaches `point` and holds it there; returns false
  // (with a failure) when the build ends or passes the point first.
  bool reach(const StopPoint &point, pid_t pid, const fs::path &dir,
             const std::map<std::string, std::string> &before) {
    for (;;) {
      if (has_ended(pid)) {
        ADD_FAILURE() << "mkimage ended before the point";
        return false;
      }
      switch (point.hold) {
        case Hold::mkimage_compressing: {
          hold(pid);
          std::vector<fs::path> made;
          for (const auto &entry : fs::directory_iterator(dir))
            if (!before.count(entry.path().filename().string())) made.push_back(entry.path());
          if (made.empty()) {
            kill(pid, SIGCONT);
            break;
          }
          // Compressing: the work folder made and still empty, no tool started.
          if (made.size() == 1 && fs::is_directory(made[0]) && fs::is_empty(made[0]) &&
              children_of(pid).empty())
            return true;
          kill(pid, SIGCONT);
          ADD_FAILURE() << "the build passed the compression before it was held";
          return false;
        }
        case Hold::tool_stopped:
          for (pid_t child : children_of(pid))
            if (process_state(child) == 'T') {
              tools_ = descendants_of(pid);
              return true;
            }
          break;
        case Hold::ld_reading_fifo:
          // Opening the write end succeeds once ld has opened the read end.
          fifo_writer_ = open((dir / "libgcc.fifo").c_str(), O_WRONLY | O_NONBLOCK);
          if (fifo_writer_ >= 0) {
            tools_ = descendants_of(pid);
            return true;
          }
          break;
      }
      usleep(200);
    }
  }

  std::vector<pid_t> tools_;
  int fifo_writer_ = -1;
};

TEST_P(BuilderStopped, EndsByTheSignalWithNothingOfItsOwnLeft) {
  const auto &[point, signal_number] = GetParam();
  fs::path dir =
      case_folder(std::string(point.name) + "-" + std::to_string(signal_number), point.kernel_size);
  write_text(dir / "boot.img", "the previous image");
  write_text(dir / "boot.img.elf", "the previous ELF");
  fs::path config = LINK_CONFIG;
  if (point.hold == Hold::ld_reading_fifo) {
    mkfifo((dir / "libgcc.fifo").c_str(), 0644);
    config = config_with_file(dir, "libgcc", dir / "libgcc.fifo");
  }
  if (point.tool) config = config_with_wrapped_tool(dir, point.tool, point.wrapper, config);
  const auto before = snapshot(dir);
  fs::path log = dir.string() + ".log";
  pid_t pid = start_program({MKIMAGE, "--kernel", (dir / "kernel").string(), "--config",
                             config.string(), "--output", (dir / "boot.img").string()},
                            log);
  if (!reach(point, pid, dir, before)) {
    kill(pid, SIGKILL);
    wait_for(pid);
    FAIL() << read_text(log);
  }
  if (point.hold == Hold::tool_stopped || point.hold == Hold::ld_reading_fifo)
    ASSERT_FALSE(tools_.empty()) << "no tool runs at the point";
  kill(pid, signal_number);
  kill(pid, SIGCONT);
  int status = wait_for(pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number)
      << "wait status " << status << "\n"
      << read_text(log);
  for (pid_t tool : tools_)
    EXPECT_TRUE(has_ended(tool)) << "tool " << tool << " still runs (state " << process_state(tool)
                                 << ")";
  EXPECT_EQ(snapshot(dir), before) << "the folder changed\n" << read_text(log);
}

INSTANTIATE_TEST_SUITE_P(Points, BuilderStopped,
                         ::testing::Combine(::testing::ValuesIn(STOP_POINTS),
                                            ::testing::ValuesIn(STOP_SIGNALS)),
                         [](const auto &info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  sigabbrev_np(std::get<1>(info.param));
                         });

// The image's name becomes a folder while the build runs: the image cannot
// be placed, and the ELF, placed just before it, is taken away again.
TEST(BuilderPlacing, AnImageThatCannotBePlacedTakesItsElfAway) {
  fs::path dir = case_folder("OutputBecomesAFolder");
  fs::path config = config_with_wrapped_tool(
      dir, "objcopy", "\"$TOOL\" \"$@\" || exit 1\nif [ \"$1\" = -O ]; then kill -STOP $$; fi");
  const auto before = snapshot(dir);
  fs::path log = dir.string() + ".log";
  pid_t pid = start_program({MKIMAGE, "--kernel", (dir / "kernel").string(), "--config",
                             config.string(), "--output", (dir / "boot.img").string()},
                            log);
  pid_t stopped = 0;
  while (!stopped && !has_ended(pid)) {
    for (pid_t child : children_of(pid))
      if (process_state(child) == 'T') stopped = child;
    usleep(200);
  }
  ASSERT_NE(stopped, 0) << read_text(log);
  fs::create_directory(dir / "boot.img");
  write_text(dir / "boot.img" / "notes", "the user's");
  kill(stopped, SIGCONT);
  int status = wait_for(pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << read_text(log);
  EXPECT_NE(read_text(log).find("boot.img: Is a directory"), std::string::npos) << read_text(log);
  EXPECT_EQ(read_text(dir / "boot.img" / "notes"), "the user's");
  fs::remove_all(dir / "boot.img");
  EXPECT_EQ(snapshot(dir), before) << "boot.img.elf or the work folder stayed";
}

bool exited_successfully(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// Two builders on one output, started together again and again (as a
// parallel build with a target named twice does): each ends with success and
// with a whole image in place at the moment it ends, whatever the other is
// doing; neither removes the other's files, and none of their work files
// stay. One of the images boots.
TEST(BuilderRace, TwoBuildersOnOneOutputEachLeaveAWholeImage) {
  constexpr int PAIRS = 30;
  fs::path dir = case_folder("TwoBuilders");
  const std::string kernel = read_text(TEST_KERNEL);
  const fs::path image = dir / "boot.img";
  for (int pair = 0; pair < PAIRS; ++pair) {
    std::set<pid_t> running;
    for (const char *name : {"a", "b"})
      running.insert(start_program({MKIMAGE, "--kernel", TEST_KERNEL, "--output", image.string()},
                                   dir.string() + "." + name + ".log"));
    while (!running.empty()) {
      int status = 0;
      pid_t ended = wait(&status);
      ASSERT_TRUE(running.erase(ended)) << "an unknown child " << ended;
      ASSERT_TRUE(exited_successfully(status))
          << "pair " << pair << ": " << read_text(dir.string() + ".a.log")
          << read_text(dir.string() + ".b.log");
      ASSERT_TRUE(is_whole_image(image, kernel)) << "pair " << pair;
      ASSERT_EQ(read_text(dir / "boot.img.elf").substr(0, 4),
                "\x7f"
                "ELF")
          << "pair " << pair;
    }
  }
  std::set<std::string> left;
  for (const auto &entry : fs::directory_iterator(dir)) left.insert(entry.path().filename());
  EXPECT_EQ(left, (std::set<std::string>{"boot.img", "boot.img.elf", "kernel"}));

  QemuBoot boot;
  boot.kernel = image.string();
  QemuRun run = boot_under_qemu(boot);
  EXPECT_TRUE(run.reported()) << run.describe();
}

}  // namespace
