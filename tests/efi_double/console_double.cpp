/*
 * Serves OutputString by appending each text to a list, and turns the joined list into UTF-8 for
 * comparison. One protocol object stands behind both ConOut and StdErr, so output to either lands
 * in the same list. The service finds its object through the static active_, so it may be called
 * only while a ConsoleDouble exists.
 */
#include "tests/efi_double/console_double.h"

#include "tests/efi_double/firmware.h"

namespace efi_double {

ConsoleDouble *ConsoleDouble::active_ = nullptr;

ConsoleDouble::ConsoleDouble(Firmware &firmware) : protocol(), firmware_(firmware) {
  active_ = this;
  protocol.OutputString = output_string;
  firmware.table.ConOut = &protocol;
  firmware.table.StdErr = &protocol;
}

ConsoleDouble::~ConsoleDouble() { active_ = nullptr; }

EFI_STATUS EFIAPI ConsoleDouble::output_string(EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *self,
                                               const CHAR16 *text) {
  ConsoleDouble &console = *active_;
  // A wrong This is only reported; the text is still kept and the plan still asked.
  if (self != &console.protocol) console.firmware_.report("OutputString: This is not ConOut");
  if (!text) {
    console.firmware_.report("OutputString: NULL text");
    return EFI_INVALID_PARAMETER;
  }
  console.pieces_.emplace_back(text);
  return console.output_plan.next();
}

std::u16string ConsoleDouble::text() const {
  std::u16string all;
  for (const std::u16string &piece : pieces_) all += piece;
  return all;
}

// Joining comes first, so a surrogate pair split across two pieces still becomes one character.
std::string ConsoleDouble::utf8() const { return utf16_to_utf8(text()); }

std::string utf16_to_utf8(const std::u16string &text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    uint32_t value = text[i];
    // The length test precedes the look at text[i + 1], so a high surrogate at the very end counts
    // as lone.
    if (value >= 0xd800 && value <= 0xdbff && i + 1 < text.size() && text[i + 1] >= 0xdc00 &&
        text[i + 1] <= 0xdfff) {
      // D83D DE00 gives 0x10000 + (0x3d << 10) + 0x200 = 0x1F600. The ++i consumes the low half,
      // which would otherwise be converted again as a lone surrogate.
      value = 0x10000 + ((value - 0xd800) << 10) + (text[++i] - 0xdc00u);
    } else if (value >= 0xd800 && value <= 0xdfff) {
      value = 0xfffd;
    }
    if (value < 0x80) {
      out += static_cast<char>(value);
    } else if (value < 0x800) {
      out += static_cast<char>(0xc0 | (value >> 6));
      out += static_cast<char>(0x80 | (value & 0x3f));
    } else if (value < 0x10000) {
      // U+20AC becomes e2 82 ac.
      out += static_cast<char>(0xe0 | (value >> 12));
      out += static_cast<char>(0x80 | ((value >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (value & 0x3f));
    } else {
      out += static_cast<char>(0xf0 | (value >> 18));
      out += static_cast<char>(0x80 | ((value >> 12) & 0x3f));
      out += static_cast<char>(0x80 | ((value >> 6) & 0x3f));
      out += static_cast<char>(0x80 | (value & 0x3f));
    }
  }
  return out;
}

}  // namespace efi_double
