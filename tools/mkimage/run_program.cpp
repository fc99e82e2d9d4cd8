#include "tools/mkimage/run_program.h"

#include <spawn.h>
#include <sys/wait.h>

#include <stdexcept>

extern char **environ;

void run_program(const std::vector<std::string> &argv) {
  std::vector<char *> args;
  for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0)
    throw std::runtime_error("cannot run " + argv[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string command;
    for (const std::string &a : argv) command += a + " ";
    throw std::runtime_error("command failed: " + command);
  }
}
