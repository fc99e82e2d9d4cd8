// Machine presets for qemu-system-arm: the board, the processor model, the
// RAM and the arguments a board needs to start quietly.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct QemuMachine {
  std::string board;  // the -M value, options included ("virt,virtualization=on")
  std::string cpu;    // the -cpu value
  unsigned memory_mib = 0;
  uint32_t ram_start = 0;
  std::vector<std::string> extra_args;  // e.g. a silent audio back end
};

// QEMU's loader places a -kernel image (raw or with the 0x016f2818 magic)
// this far into RAM when it starts it itself.
constexpr uint32_t QEMU_KERNEL_LOAD_OFFSET = 0x10000;
inline uint32_t qemu_kernel_address(const QemuMachine &m) {
  return m.ram_start + QEMU_KERNEL_LOAD_OFFSET;
}

QemuMachine machine_virt(const std::string &cpu = "cortex-a15");      // 256 MiB at 0x40000000
QemuMachine machine_virt_hyp(const std::string &cpu = "cortex-a15");  // resets in HYP mode
QemuMachine machine_versatilepb();                                    // arm926, 128 MiB at 0
QemuMachine machine_vexpress_a9();                                    // 256 MiB at 0x60000000
QemuMachine machine_vexpress_a15();                                   // 256 MiB at 0x80000000
QemuMachine machine_integratorcp(const std::string &cpu);             // 128 MiB at 0, almost any core
QemuMachine machine_realview_eb(const std::string &cpu);              // 128 MiB at 0

// The presets by the names the command-line tools take: "virt", "virt-hyp",
// "versatilepb", "vexpress-a9", "vexpress-a15", and "integratorcp:CPU" or
// "realview-eb:CPU". Throws std::invalid_argument for anything else.
QemuMachine machine_by_name(const std::string &name);
