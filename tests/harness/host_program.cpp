/*
 * Runs host tools as child processes and collects their output through a pipe. One helper does the
 * spawning; the public functions differ in whether they capture standard error and whether a bad
 * exit throws or is returned. The symbol reader builds on the throwing one, so a failed nm never
 * yields a partial map.
 */
#include "tests/harness/host_program.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <stdexcept>

extern char **environ;

namespace {

// Runs the program with its standard output (and standard error, if asked)
// on a pipe; returns what came through it and sets the wait status.
std::string run_and_read(const std::vector<std::string> &argv, bool with_errors, int &status) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  if (with_errors) posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  std::vector<char *> args;
  for (const auto &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  // The error comes back as the return value, and pid is usable only when it is 0.
  int err = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its write end, or the read loop would never see end of file.
  close(pipe_fds[1]);
  std::string output;
  char buffer[4096];
  // Drained before waitpid: a child that fills the pipe would block, and waiting for it first
  // would hang both.
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, n);
  close(pipe_fds[0]);
  // Thrown only after both pipe ends are closed, so a failed start leaks no descriptor.
  if (err != 0) throw std::runtime_error("cannot start " + argv[0]);
  status = 0;
  waitpid(pid, &status, 0);
  return output;
}

}  // namespace

std::string run_program(const std::vector<std::string> &argv) {
  int status;
  std::string output = run_and_read(argv, false, status);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(argv[0] + " failed: " + output);
  return output;
}

ProgramEnd run_program_to_end(const std::vector<std::string> &argv) {
  int status;
  ProgramEnd end;
  end.output = run_and_read(argv, true, status);
  // A program ended by a signal has no exit status and gives -1.
  end.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return end;
}

std::map<std::string, uint32_t> elf_symbols(const std::string &elf_path) {
  std::istringstream lines(run_program({"arm-none-eabi-nm", elf_path}));
  std::map<std::string, uint32_t> symbols;
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string value, kind, name;
    // A line such as "00008000 T start" stores 0x8000 under "start". Undefined symbols have no
    // value column, so the third field is missing and the line is skipped.
    if (fields >> value >> kind >> name)
      symbols[name] = static_cast<uint32_t>(std::stoul(value, nullptr, 16));
  }
  return symbols;
}
