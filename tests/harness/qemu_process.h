// One qemu-system-arm process: started with posix_spawn from a fixed
// argument vector in a process group of its own, with stdout and stderr in
// a file.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

class QemuProcess {
 public:
  // Throws std::runtime_error when the program cannot be started.
  QemuProcess(const std::vector<std::string> &argv, const std::string &messages_file);
  ~QemuProcess();  // kills the group if it still runs
  QemuProcess(const QemuProcess &) = delete;
  QemuProcess &operator=(const QemuProcess &) = delete;

  // The exit status once the process has ended, waiting at most until
  // `deadline`; a process killed by a signal gives 128 + the signal.
  std::optional<int> wait_until(std::chrono::steady_clock::time_point deadline);
  bool running() { return !wait_until(std::chrono::steady_clock::now()); }
  // Kills the whole process group and reaps the process.
  void kill_group();

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};
