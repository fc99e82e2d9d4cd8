/*
 * Writes the input to a temporary file, runs xz found through PATH with its standard output sent
 * to a second one, waits for it and reads the result back. Both files are removed before the
 * outcome is judged.
 */
#include "tests/xz/xz_tool.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

extern char **environ;

namespace {

std::string temp_path(const char *tag) {
  std::string path = std::string(P_tmpdir) + "/xz_test_" + tag + "_XXXXXX";
  // mkstemp creates the file as well as naming it, so the child can open the output path without
  // O_CREAT.
  int fd = mkstemp(&path[0]);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  close(fd);
  return path;
}

} // namespace

Bytes xz_compress(const Bytes &input, const std::vector<std::string> &args) {
  std::string in_path = temp_path("in"), out_path = temp_path("out");
  {
    // The scope closes the file, so its bytes are written out before xz reads it.
    std::ofstream file(in_path, std::ios::binary);
    file.write(reinterpret_cast<const char *>(input.data()), static_cast<std::streamsize>(input.size()));
  }
  std::vector<std::string> argv_strings = {"xz"};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  argv_strings.push_back("--stdout");
  argv_strings.push_back("--");
  argv_strings.push_back(in_path);
  std::vector<char *> argv;
  // These pointers reach into argv_strings, which must not change from here until the spawn.
  for (auto &s : argv_strings) argv.push_back(&s[0]);
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(),
                                   O_WRONLY | O_TRUNC, 0);
  pid_t pid;
  int spawned = posix_spawnp(&pid, "xz", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = -1;
  if (spawned == 0) waitpid(pid, &status, 0);

  std::ifstream file(out_path, std::ios::binary);
  Bytes output((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  unlink(in_path.c_str());
  unlink(out_path.c_str());
  // The failure is recorded without ending the test, so callers see an empty result and must cope
  // with it.
  if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    ADD_FAILURE() << "xz failed with status " << status;
    return {};
  }
  return output;
}
