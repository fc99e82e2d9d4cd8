/*
 * Starts a program in its own process group, polls for its end and kills the group on request or
 * on destruction. The stored status marks the process as reaped: once it is set, neither waiting
 * nor killing touches the pid again, which the system may have given to another process.
 */
#include "tests/harness/qemu_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <stdexcept>
#include <thread>

extern char **environ;

namespace {

constexpr auto POLL_INTERVAL = std::chrono::milliseconds(5);

int exit_code(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // A process ended by SIGKILL (9) gives 137.
  return 128 + WTERMSIG(status);
}

}  // namespace

QemuProcess::QemuProcess(const std::vector<std::string> &argv, const std::string &messages_file) {
  std::vector<char *> args;
  // The pointers refer to the strings in argv, which must stay alive until the spawn call returns.
  for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, messages_file.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0600);
  // Must follow the open of descriptor 1; stderr then shares its file offset, so the two streams
  // do not overwrite each other.
  posix_spawn_file_actions_adddup2(&files, 1, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 means a new group numbered like the child's pid, which kill(-pid_) relies on.
  posix_spawnattr_setpgroup(&attributes, 0);
  int error = posix_spawnp(&pid_, args[0], &files, &attributes, args.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&files);
  if (error != 0) throw std::runtime_error("cannot start " + argv[0]);
}

QemuProcess::~QemuProcess() { kill_group(); }

std::optional<int> QemuProcess::wait_until(std::chrono::steady_clock::time_point deadline) {
  while (!status_) {
    int status;
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      status_ = exit_code(status);
      break;
    }
    // Tested after waitpid, so a deadline already past still gets one look; running() depends on
    // this.
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(POLL_INTERVAL);
  }
  return status_;
}

void QemuProcess::kill_group() {
  if (status_) return;
  kill(-pid_, SIGKILL);
  int status;
  if (waitpid(pid_, &status, 0) == pid_) status_ = exit_code(status);
}
