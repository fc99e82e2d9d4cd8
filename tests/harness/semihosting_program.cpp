/*
 * Builds the argument list for QEMU, where the program's path serves both as the first semihosting
 * argument and as the -kernel file.
 */
#include "tests/harness/semihosting_program.h"

#include <stdexcept>

std::vector<std::string> semihosting_command(const std::string &elf,
                                             const std::vector<std::string> &args) {
  // The program's own name is its first argument.
  std::vector<std::string> argv = {elf};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string config = "enable=on,target=native";
  for (const std::string &arg : argv) {
    if (arg.find(',') != std::string::npos)
      throw std::runtime_error("semihosting argument with a comma: " + arg);
    // Arguments keep their order, each under its own arg key: "a.elf" with "x" gives
    // "enable=on,target=native,arg=a.elf,arg=x".
    config += ",arg=" + arg;
  }
  return {"qemu-system-arm", "-M", "versatilepb", "-cpu", "arm926", "-m", "256M", "-icount",
          "shift=0", "-display", "none", "-monitor", "none", "-serial", "none", "-nic", "none",
          "-audiodev", "none,id=n", "-global", "pl041.audiodev=n", "-semihosting-config", config,
          "-kernel", elf};
}
