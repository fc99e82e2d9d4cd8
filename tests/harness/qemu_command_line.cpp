/*
 * Translates a QemuBoot and the paths of one run into the argument vector for qemu-system-arm. It
 * only builds strings: it opens no file and checks no path. Empty settings leave their options
 * out, and the machine's own arguments come before the boot's, with extra_args last.
 */
#include "tests/harness/qemu_command_line.h"

#include <cstdio>

namespace {

std::string hex(uint32_t value) {
  // The longest text, 0xffffffff, takes 11 bytes with its NUL.
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", value);
  return text;
}

void add_if_set(std::vector<std::string> &argv, const char *option, const std::string &value) {
  if (value.empty()) return;
  argv.push_back(option);
  argv.push_back(value);
}

}  // namespace

std::vector<std::string> qemu_command_line(const QemuBoot &boot, const QemuRunFiles &files) {
  const QemuMachine &m = boot.machine;
  std::vector<std::string> argv = {
      "qemu-system-arm", "-M", m.board, "-cpu", m.cpu, "-m", std::to_string(m.memory_mib),
      "-nic", "none", "-display", "none",
      "-chardev", "file,id=semihosting,path=" + files.console,
      "-semihosting-config", "enable=on,target=native,chardev=semihosting"};
  // The pipe wins when both serial paths are set. QEMU's pipe back end appends .in and .out to the
  // path, so this is a base name and not a file.
  if (files.serial_pipe.empty()) {
    argv.insert(argv.end(), {"-serial", "file:" + files.serial});
  } else {
    argv.insert(argv.end(), {"-chardev", "pipe,id=serial,path=" + files.serial_pipe,
                             "-serial", "chardev:serial"});
  }
  if (files.monitor_socket.empty()) {
    argv.insert(argv.end(), {"-monitor", "none"});
  } else {
    // With wait=off QEMU listens on the socket but starts the processor without waiting for a
    // client.
    argv.insert(argv.end(), {"-monitor", "unix:" + files.monitor_socket + ",server=on,wait=off"});
  }
  argv.insert(argv.end(), m.extra_args.begin(), m.extra_args.end());
  // The order matters: the first pflash drive fills the first flash bank with the read-only code,
  // and the second supplies the writable variables.
  if (boot.uefi_firmware) {
    argv.insert(argv.end(),
                {"-drive", std::string("if=pflash,format=raw,readonly=on,file=") + AAVMF32_CODE,
                 "-drive", "if=pflash,format=raw,file=" + files.uefi_variables});
  }
  add_if_set(argv, "-bios", boot.bios);
  add_if_set(argv, "-kernel", boot.kernel);
  add_if_set(argv, "-dtb", boot.dtb);
  add_if_set(argv, "-initrd", boot.initrd);
  add_if_set(argv, "-append", boot.append);
  for (const QemuLoaderFile &f : boot.loader_files) {
    std::string item = "loader,file=" + f.file + ",addr=" + hex(f.address);
    // Naming a processor makes the loader set its PC too; a program at 0x40100000 ends in
    // ",addr=0x40100000,cpu-num=0".
    if (f.start_here) item += ",cpu-num=0";
    argv.insert(argv.end(), {"-device", item});
  }
  for (const QemuLoaderWord &w : boot.loader_words) {
    argv.insert(argv.end(), {"-device", "loader,data=" + hex(w.value) +
                                            ",data-len=4,addr=" + hex(w.address)});
  }
  argv.insert(argv.end(), boot.extra_args.begin(), boot.extra_args.end());
  return argv;
}
