// Host programs that the boot tests call to make their fixtures (the image
// builder, dtc, mtools, binutils), run from a fixed argument vector with no
// shell in between.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Runs the program and returns its standard output; throws
// std::runtime_error, with the output, when it cannot start or exits with
// anything but 0.
std::string run_program(const std::vector<std::string> &argv);

// How a program that is expected to fail ended.
struct ProgramEnd {
  int exit_status = -1;  // -1 when it did not exit by itself (a signal)
  std::string output;    // standard output and standard error together
};

// Runs the program to its end, whatever its status; throws
// std::runtime_error only when it cannot start.
ProgramEnd run_program_to_end(const std::vector<std::string> &argv);

// The symbols of a linked Arm ELF file, as arm-none-eabi-nm lists them.
std::map<std::string, uint32_t> elf_symbols(const std::string &elf_path);
