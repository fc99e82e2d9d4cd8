/*
 * Builds the board presets and finds them by name. Each preset fills QemuMachine by position:
 * board, processor, MiB of RAM, RAM start, extra arguments. The RAM start must match the board,
 * because qemu_kernel_address() adds the load offset to it.
 */
#include "tests/harness/qemu_machine.h"

#include <stdexcept>

namespace {

// Boards with an audio codec would otherwise probe the host's sound system.
const std::vector<std::string> SILENT_AUDIO = {"-audiodev", "none,id=silent"};

}  // namespace

// A kernel started by QEMU's own loader lands at 0x40000000 + 0x10000 = 0x40010000 here.
QemuMachine machine_virt(const std::string &cpu) { return {"virt", cpu, 256, 0x40000000, {}}; }

QemuMachine machine_virt_hyp(const std::string &cpu) {
  return {"virt,virtualization=on", cpu, 256, 0x40000000, {}};
}

QemuMachine machine_versatilepb() { return {"versatilepb", "arm926", 128, 0, SILENT_AUDIO}; }

QemuMachine machine_vexpress_a9() {
  return {"vexpress-a9", "cortex-a9", 256, 0x60000000, SILENT_AUDIO};
}

QemuMachine machine_vexpress_a15() {
  return {"vexpress-a15", "cortex-a15", 256, 0x80000000, SILENT_AUDIO};
}

QemuMachine machine_integratorcp(const std::string &cpu) {
  return {"integratorcp", cpu, 128, 0, {}};
}

QemuMachine machine_realview_eb(const std::string &cpu) {
  return {"realview-eb", cpu, 128, 0, SILENT_AUDIO};
}

// Fixed names are compared whole, so "virt:cortex-a7" is not a way to choose virt's processor and
// ends in the exception.
QemuMachine machine_by_name(const std::string &name) {
  if (name == "virt") return machine_virt();
  if (name == "virt-hyp") return machine_virt_hyp();
  if (name == "versatilepb") return machine_versatilepb();
  if (name == "vexpress-a9") return machine_vexpress_a9();
  if (name == "vexpress-a15") return machine_vexpress_a15();
  size_t colon = name.find(':');
  // "integratorcp:" has nothing after the colon and falls through to the exception. In
  // "integratorcp:arm926" the part after the first colon becomes the -cpu value, unchecked here.
  if (colon != std::string::npos && colon + 1 < name.size()) {
    std::string board = name.substr(0, colon), cpu = name.substr(colon + 1);
    if (board == "integratorcp") return machine_integratorcp(cpu);
    if (board == "realview-eb") return machine_realview_eb(cpu);
  }
  throw std::invalid_argument("unknown machine " + name +
                              " (virt, virt-hyp, versatilepb, vexpress-a9, vexpress-a15, "
                              "integratorcp:CPU, realview-eb:CPU)");
}
