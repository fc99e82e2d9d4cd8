// The fixture of the UEFI road's host tests: a fresh firmware double, the
// load values of every global that the road reads or writes, and a fresh
// processor.
#pragma once

#include <string>

#include "tests/efi_double/firmware_fixture.h"
#include "tests/uefi_road/entry_seams.h"
#include "tests/uefi_road/fake_processor.h"
#include "uefi/cpu_state.h"
#include "uefi/features/graphics_option.h"
#include "uefi/option_state.h"
#include "uefi/runtime_map.h"

// The load values of every global of the road, and a fresh processor.
inline void reset_road_state() {
  fake_processor = FakeProcessor();
  entry_seam_events.clear();
  seam_kernel_size = SEAM_KERNEL_SIZE;
  seam_kernel_bss_size = SEAM_KERNEL_BSS_SIZE;
  log_level = 7;
  flag_nokaslr = true;
  flag_nosoftreserve = flag_noinitrd = flag_nochunk = flag_novamap = false;
  flag_disable_pci_dma = false;
  graphics_request = GraphicsRequest();
  cpu_state_table = nullptr;
  runtime_virtual_base = 0x20000000;
  flat_runtime_mapping = false;
}

// Everything a console received, as UTF-8 with the firmware's CR LF turned
// back into LF.
inline std::string plain_console_text(const efi_double::Firmware &firmware) {
  std::string text = firmware.console.utf8();
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) plain += text[i];
  return plain;
}

class RoadTest : public efi_double::FirmwareTest {
 protected:
  RoadTest() { reset_road_state(); }
  std::string console_text() const { return plain_console_text(firmware); }
};
