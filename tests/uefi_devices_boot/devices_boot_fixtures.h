// What the device boots share: a boot of the test kernel's image through
// qemu-efi-arm, and a software TPM 2 for it to talk to.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/harness/qemu_boot.h"
#include "tests/harness/qemu_process.h"
#include "tests/harness/scratch_directory.h"

// qemu-efi-arm starting the test kernel's boot image with `append` as its
// command line and `devices` added to QEMU's arguments.
QemuBoot firmware_boot(const std::string &append, const std::vector<std::string> &devices = {});

// QEMU's arguments for a ramfb display.
extern const std::vector<std::string> RAMFB;

// The mode list's wait, measured on the program's own messages as they reach
// the serial console: from the key prompt to the entry's next message, with
// `key` typed at the prompt ("" for none). The control boot without the list
// measures the same stretch of the entry on this machine at this moment, so
// that a loaded machine widens a bound instead of failing a test. The
// firmware's timer runs on the guest's clock, which a busy host never speeds
// up: load only lengthens the wait.
struct ModeListWait {
  QemuRun run;                        // the boot with "video=efifb:list"
  std::chrono::milliseconds wait;     // prompt to the next message
  std::chrono::milliseconds stretch;  // the same stretch without the list
  std::string figures() const;        // both, for failure messages
};
ModeListWait measure_mode_list_wait(const std::string &key);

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
