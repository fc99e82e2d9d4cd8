#include "tests/uefi_devices_boot/devices_boot_fixtures.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/legacy_boot/boot_image_fixtures.h"

QemuBoot firmware_boot(const std::string &append, const std::vector<std::string> &devices) {
  QemuBoot boot = aavmf_boot();
  boot.kernel = boot_image_of_test_kernel();
  boot.append = append;
  boot.extra_args = devices;
  return boot;
}

SoftwareTpm::SoftwareTpm() : socket_((scratch_.path() / "control").string()) {
  const std::string state = (scratch_.path() / "state").string();
  std::filesystem::create_directory(state);
  process_.emplace(std::vector<std::string>{"swtpm", "socket", "--tpm2", "--tpmstate",
                                            "dir=" + state, "--ctrl",
                                            "type=unixio,path=" + socket_},
                   (scratch_.path() / "log").string());
  // QEMU connects at start-up and gives up when the socket is not there yet.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!std::filesystem::exists(socket_)) {
    if (!process_->running() || std::chrono::steady_clock::now() > deadline)
      throw std::runtime_error("swtpm did not come up: " + log());
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::vector<std::string> SoftwareTpm::qemu_devices() const {
  return {"-chardev", "socket,id=tpm-control,path=" + socket_,
          "-tpmdev",  "emulator,id=tpm,chardev=tpm-control",
          "-device",  "tpm-tis-device,tpmdev=tpm"};
}

std::string SoftwareTpm::log() const {
  std::ifstream file(scratch_.path() / "log");
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}
