// What the device boots share: a boot of the test kernel's image through
// qemu-efi-arm, and a software TPM 2 for it to talk to.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "tests/harness/qemu_boot.h"
#include "tests/harness/qemu_process.h"
#include "tests/harness/scratch_directory.h"

// qemu-efi-arm starting the test kernel's boot image with `append` as its
// command line and `devices` added to QEMU's arguments.
QemuBoot firmware_boot(const std::string &append, const std::vector<std::string> &devices = {});

// A swtpm TPM 2 on a control socket of its own, for one boot. The process
// is ended when the object goes.
class SoftwareTpm {
 public:
  // Throws std::runtime_error when swtpm does not come up.
  SoftwareTpm();

  // The QEMU arguments of a TPM TIS device on the virt board's system bus
  // that talks to this TPM.
  std::vector<std::string> qemu_devices() const;
  // What swtpm wrote, for failure messages.
  std::string log() const;

 private:
  ScratchDirectory scratch_;
  std::string socket_;
  std::optional<QemuProcess> process_;
};
