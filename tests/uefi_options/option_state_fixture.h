// Runs each test from the load values of the option state and the graphics
// request, and puts the values found before back afterwards.
#pragma once

#include "tests/efi_double/firmware_fixture.h"
#include "uefi/features/graphics_option.h"
#include "uefi/option_state.h"

// A snapshot of the option globals, so that tests can set, compare and restore them as one value.
struct OptionState {
  int32_t log_level;
  bool nokaslr, nosoftreserve, noinitrd, nochunk, novamap, disable_pci_dma;

  // nokaslr is already true here, so parsing `nokaslr` from these values changes nothing.
  static OptionState load_values() { return {7, true, false, false, false, false, false}; }

  static OptionState current() {
    // The initializers follow the order of the fields, so a new or moved field must be changed
    // here and in load_values() too. `::` is needed because the member log_level hides the global.
    return {::log_level,   flag_nokaslr, flag_nosoftreserve,  flag_noinitrd,
            flag_nochunk,  flag_novamap, flag_disable_pci_dma};
  }

  void apply() const {
    ::log_level = log_level;
    flag_nokaslr = nokaslr;
    flag_nosoftreserve = nosoftreserve;
    flag_noinitrd = noinitrd;
    flag_nochunk = nochunk;
    flag_novamap = novamap;
    flag_disable_pci_dma = disable_pci_dma;
  }

  // A field left out here would let a wrong flag pass unnoticed in the tests.
  bool operator==(const OptionState &o) const {
    return log_level == o.log_level && nokaslr == o.nokaslr &&
           nosoftreserve == o.nosoftreserve && noinitrd == o.noinitrd &&
           nochunk == o.nochunk && novamap == o.novamap && disable_pci_dma == o.disable_pci_dma;
  }
};

inline std::ostream &operator<<(std::ostream &os, const OptionState &s) {
  return os << "{log_level " << s.log_level << ", nokaslr " << s.nokaslr << ", nosoftreserve "
            << s.nosoftreserve << ", noinitrd " << s.noinitrd << ", nochunk " << s.nochunk
            << ", novamap " << s.novamap << ", disable_pci_dma " << s.disable_pci_dma << "}";
}

class OptionStateTest : public efi_double::FirmwareTest {
 protected:
  // Both saves sit in the initializer list because the body then overwrites the globals.
  OptionStateTest() : saved_(OptionState::current()), saved_request_(graphics_request) {
    OptionState::load_values().apply();
    graphics_request = {};
  }
  ~OptionStateTest() override {
    saved_.apply();
    graphics_request = saved_request_;
  }

 private:
  OptionState saved_;
  GraphicsRequest saved_request_;
};
