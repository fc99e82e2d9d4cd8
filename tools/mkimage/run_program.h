#pragma once

#include <string>
#include <vector>

// Runs a program with the given argument vector (no shell) and waits for it;
// throws std::runtime_error naming the command when it fails.
void run_program(const std::vector<std::string> &argv);
