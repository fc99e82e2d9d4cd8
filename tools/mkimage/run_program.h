#pragma once

#include <filesystem>
#include <string>
#include <vector>

// Runs a program with the given argument vector (no shell) in a process
// group of its own and waits for it; throws std::runtime_error naming the
// command when it fails. A stop signal that arrives meanwhile reaches the
// builder alone: stop_running_tool ends the program.
void run_program(const std::vector<std::string> &argv);

// Kills the process group of the program that run_program is waiting for,
// if any, and waits until none of its processes is left that the builder
// can wait for (its own child, and the orphans it adopts). Async-signal-safe.
void stop_running_tool();

// A path as an argument to a program: a relative path begins with "./", so
// that no program can read a name like "-o4.img" as an option.
std::string path_argument(const std::filesystem::path &path);
