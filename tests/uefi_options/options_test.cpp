/*
 * Covers the path from a whole command line down to its parts: parse_options() on a line,
 * next_argument() splitting off one argument, and option_list_has() looking for an item in a
 * comma-separated value. The options that parse_options() finds show up in globals, so its tests
 * compare those with the expected state, starting from the load values set by the fixture. The
 * table tests reset the globals they compare before each case, since effects otherwise carry over.
 */
#include "uefi/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/uefi_options/option_state_fixture.h"

namespace {

class ParseOptions : public OptionStateTest {
 protected:
  // Parses `line` and checks that the caller's text stays as it was and the
  // working copy is gone again.
  void parse(const std::string &line) {
    std::string before = line;
    EXPECT_EQ(parse_options(line.c_str()), EFI_SUCCESS);
    EXPECT_EQ(line, before);
    EXPECT_EQ(firmware.pool.live_count(), 0u);
  }
};

// A plain function pointer is enough because the lambdas below capture nothing; each case states
// just its difference from the load values.
OptionState with(void (*change)(OptionState &)) {
  OptionState s = OptionState::load_values();
  change(s);
  return s;
}

TEST_F(ParseOptions, NullLineChangesNothingAndAllocatesNothing) {
  EXPECT_EQ(parse_options(nullptr), EFI_SUCCESS);
  EXPECT_TRUE(firmware.pool.requests().empty());
  EXPECT_EQ(OptionState::current(), OptionState::load_values());
}

TEST_F(ParseOptions, CommandLines) {
  struct Case {
    std::string line;
    OptionState expected;
  };
  const OptionState loaded = OptionState::load_values();
  // Later options win for the log level, but within one `efi=` value no_disable_early_pci_dma wins
  // in either order. `--` ends the options, while `--=1` is an ordinary argument. The last two
  // lines are 1023 and 1024 bytes long: 1017 + 6 still applies `quiet`, one byte more does not.
  const std::vector<Case> cases = {
      {"", loaded},
      {" \t  ", loaded},
      {"quiet", with([](OptionState &s) { s.log_level = 4; })},
      {"quiet efi=debug", with([](OptionState &s) { s.log_level = 10; })},
      {"efi=debug quiet", with([](OptionState &s) { s.log_level = 4; })},
      {"noinitrd", with([](OptionState &s) { s.noinitrd = true; })},
      {"nokaslr", loaded},
      {"efi=novamap", with([](OptionState &s) { s.novamap = true; })},
      {"efi=nochunk,novamap", with([](OptionState &s) { s.nochunk = s.novamap = true; })},
      {"efi=novamap efi=debug", with([](OptionState &s) { s.log_level = 10; })},
      {"efi=disable_early_pci_dma", with([](OptionState &s) { s.disable_pci_dma = true; })},
      {"efi=disable_early_pci_dma,no_disable_early_pci_dma", loaded},
      {"efi=no_disable_early_pci_dma,disable_early_pci_dma", loaded},
      {"efi=disable_early_pci_dma efi=novamap",
       with([](OptionState &s) { s.disable_pci_dma = s.novamap = true; })},
      {"efi=novamapx", loaded},
      {"efi=,novamap,", with([](OptionState &s) { s.novamap = true; })},
      {"efi=NOVAMAP", loaded},
      {"quiet=0", with([](OptionState &s) { s.log_level = 4; })},
      {"QUIET", loaded},
      {"-- quiet", loaded},
      {"noinitrd -- quiet", with([](OptionState &s) { s.noinitrd = true; })},
      {"--=1 quiet", with([](OptionState &s) { s.log_level = 4; })},
      {"\"quiet\"", with([](OptionState &s) { s.log_level = 4; })},
      {"=quiet", loaded},
      {"quiet\xA0noinitrd", with([](OptionState &s) {
         // The byte 0xA0 separates arguments like a blank, so both options take effect.
         s.log_level = 4;
         s.noinitrd = true;
       })},
      {"video=\"efifb:auto quiet", loaded},
      {"dtb=board.dtb", loaded},
      {std::string(1017, 'x') + " quiet", with([](OptionState &s) { s.log_level = 4; })},
      {std::string(1018, 'x') + " quiet", loaded},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line.substr(0, 60));
    OptionState::load_values().apply();
    parse(c.line);
    EXPECT_EQ(OptionState::current(), c.expected);
  }
}

TEST_F(ParseOptions, EfiWithAValueDecidesChunkAndVamapAnew) {
  flag_nochunk = flag_novamap = flag_nosoftreserve = true;
  flag_disable_pci_dma = true;
  parse("efi");
  EXPECT_TRUE(flag_nochunk && flag_novamap && flag_nosoftreserve);
  // An empty value is still a value: it names none of the three flags, so they are cleared,
  // whereas `efi` without `=` left them alone. The PCI DMA flag and the log level change only when
  // named.
  parse("efi=");
  EXPECT_FALSE(flag_nochunk || flag_novamap || flag_nosoftreserve);
  EXPECT_TRUE(flag_disable_pci_dma);
  EXPECT_EQ(log_level, 7);
}

TEST_F(ParseOptions, VideoValuesForTheFramebufferReachTheGraphicsParser) {
  struct Case {
    const char *line;
    uint32_t kind;
  };
  // An unclosed quote runs to the end of the line, so the value becomes `efifb:auto quiet`, and
  // `auto quiet` is no known item. The rejected `nothing` leaves the earlier `list` in place.
  const Case cases[] = {
      {"video=\"efifb:auto\"", GRAPHICS_REQUEST_AUTO},
      {"video=efifb:list", GRAPHICS_REQUEST_LIST},
      {"video=efifb", GRAPHICS_REQUEST_NONE},
      {"video=vesafb:auto", GRAPHICS_REQUEST_NONE},
      {"video", GRAPHICS_REQUEST_NONE},
      {"video=\"efifb:auto quiet", GRAPHICS_REQUEST_NONE},
      {"video=efifb:list video=efifb:nothing", GRAPHICS_REQUEST_LIST},
      {"video=efifb:list video=efifb:mode=1", GRAPHICS_REQUEST_MODE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    graphics_request = {};
    parse(c.line);
    EXPECT_EQ(graphics_request.kind, c.kind);
  }
  // Left by the last case, `mode=1`.
  EXPECT_EQ(graphics_request.mode_number, 1u);
}

TEST_F(ParseOptions, PoolFailureAppliesNothing) {
  firmware.pool.allocate_plan.fail_call(0, EFI_OUT_OF_RESOURCES);
  // The working copy is made before any option is applied, so a failed allocation leaves the state
  // untouched.
  EXPECT_EQ(parse_options("quiet noinitrd"), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(OptionState::current(), OptionState::load_values());
}

TEST_F(ParseOptions, WorkingCopyIsLoaderData) {
  parse("quiet");
  ASSERT_EQ(firmware.pool.requests().size(), 1u);
  EXPECT_EQ(firmware.pool.requests()[0].type, EfiLoaderData);
  // Five letters and the terminating NUL.
  EXPECT_EQ(firmware.pool.requests()[0].size, 6u);
}

TEST(NextArgument, SplitsNameValueAndRest) {
  struct Case {
    const char *text;
    const char *name;
    const char *value;  // nullptr: no value
    const char *rest;
  };
  // An `=` in first place belongs to the name, so `==x` splits at the second one. An opening quote
  // is dropped from the front of a name or value, but a closing one only at the end of the whole
  // argument: `"a b"=c` gives the name `a b"`.
  const Case cases[] = {
      {"abc def", "abc", nullptr, "def"},
      {"a=b  c", "a", "b", "c"},
      {"a=", "a", "", ""},
      {"=quiet", "=quiet", nullptr, ""},
      {"==x", "=", "x", ""},
      {"a=b=c", "a", "b=c", ""},
      {"\"a b\"=c", "a b\"", "c", ""},
      {"video=\"efifb:auto\" x", "video", "efifb:auto", "x"},
      // An '=' inside the quotes splits the argument like any other.
      {"\"video=efifb:auto\" x", "video", "efifb:auto", "x"},
      {"\"nokaslr\" quiet", "nokaslr", nullptr, "quiet"},
      {"a=\"b c", "a", "b c", ""},
      {"a=\"b c\"d e", "a", "b c\"d", "e"},
      {"a=\"\"", "a", "", ""},
      {"\"\"", "", nullptr, ""},
      {"\"", "", nullptr, ""},
      {"x\"a b\"y z", "x\"a b\"y", nullptr, "z"},
      {"k\xA0v", "k", nullptr, "v"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // A writable copy with its NUL, because next_argument() splits the text in place.
    std::vector<char> text(c.text, c.text + strlen(c.text) + 1);
    char *name = nullptr;
    // Not null, so a missing value must be reported by writing nullptr.
    char *value = reinterpret_cast<char *>(1);
    char *rest = next_argument(text.data(), &name, &value);
    EXPECT_STREQ(name, c.name);
    if (c.value) EXPECT_STREQ(value, c.value);
    else EXPECT_EQ(value, nullptr);
    EXPECT_STREQ(rest, c.rest);
  }
}

TEST(OptionListHas, MatchesWholeItemsOnly) {
  struct Case {
    const char *list;
    const char *name;
    bool found;
  };
  // A match counts only when it starts an item and is followed by a comma or the end, so
  // no_disable_early_pci_dma does not switch on the option whose name it contains. In `ab,ab,a`
  // the first match is followed by `b`; the search goes on from there and finds only the item `a`.
  const Case cases[] = {
      {"novamap", "novamap", true},
      {"nochunk,novamap", "novamap", true},
      {"novamap,nochunk", "novamap", true},
      {",novamap,", "novamap", true},
      {"novamapx", "novamap", false},
      {"xnovamap", "novamap", false},
      {"nova", "novamap", false},
      {"NOVAMAP", "novamap", false},
      {"", "novamap", false},
      {"novamapx,novamap", "novamap", true},
      {"no_disable_early_pci_dma", "disable_early_pci_dma", false},
      // After an item that begins with the name but goes on, the search for
      // the next item starts behind the matched text, not inside it.
      {"ab,ab,a", "ab,a", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.list) + " / " + c.name);
    EXPECT_EQ(option_list_has(c.list, c.name), c.found);
  }
}

}  // namespace
