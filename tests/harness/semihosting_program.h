// Semihosting programs (Arm ELF files on newlib's rdimon) run under QEMU on
// the Versatile board with the ARM926, counting instructions
// deterministically (-icount shift=0).
#pragma once

#include <string>
#include <vector>

// The qemu-system-arm command line that runs the program with the given
// arguments after its own path (argv[0]); run it with run_program or
// run_program_to_end. Throws std::runtime_error for a comma in any of them,
// which QEMU's option syntax would split.
std::vector<std::string> semihosting_command(const std::string &elf,
                                             const std::vector<std::string> &args);
