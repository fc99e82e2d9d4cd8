#include "tools/mkimage/run_program.h"

#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "tools/mkimage/stop_signals.h"

extern char **environ;

namespace {

// The process group of the program being waited for, 0 when none; read by
// the stop-signal handler.
volatile sig_atomic_t running_group = 0;

std::string command_text(const std::vector<std::string> &argv) {
  std::string command;
  for (const std::string &a : argv) command += a + " ";
  return command;
}

pid_t start_in_own_group(const std::vector<std::string> &argv) {
  // A tool that is a script leaves its own children behind when it is
  // killed; as their subreaper the builder can wait for them too.
  prctl(PR_SET_CHILD_SUBREAPER, 1);

  std::vector<char *> args;
  for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  // Held from before the start until the group is recorded, so that no
  // stop signal finds a tool running that it does not know of.
  StopSignalsHeld held;
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setsigmask(&attributes, &held.mask_before());
  pid_t pid;
  int error = posix_spawnp(&pid, args[0], nullptr, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) throw std::runtime_error("cannot run " + argv[0] + ": " + std::strerror(error));
  running_group = pid;
  return pid;
}

}  // namespace

void run_program(const std::vector<std::string> &argv) {
  pid_t pid = start_in_own_group(argv);
  // Waits without reaping, so that the group's number stays in use until it
  // is no longer recorded.
  siginfo_t info;
  while (waitid(P_PID, pid, &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
  }
  int status = 0;
  {
    StopSignalsHeld held;
    waitpid(pid, &status, 0);
    running_group = 0;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("command failed: " + command_text(argv));
}

void stop_running_tool() {
  pid_t group = running_group;
  if (group <= 0) return;
  kill(-group, SIGKILL);
  while (waitpid(-group, nullptr, 0) > 0 || errno == EINTR) {
  }
  running_group = 0;
}

std::string path_argument(const std::filesystem::path &path) {
  return path.is_relative() ? "./" + path.string() : path.string();
}
