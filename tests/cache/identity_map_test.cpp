// build_identity_map run on the host from code placed at various addresses,
// entry by entry against the model of the page directory, and the model
// against the values worked out by hand.
#include <gtest/gtest.h>

#include "tests/cache/identity_map_model.h"
#include "tests/cache/routine_image.h"

namespace {

struct BuiltMap {
  uint32_t directory = 0;  // r3 on return
  std::vector<uint32_t> entries;
  uint64_t stores = 0;
  uint32_t code_address = 0;
};

BuiltMap build(uint32_t kernel, uint32_t code_base, uint32_t attrs) {
  const RoutineImage &image = cache_routines();
  ArmInterpreter core(code_base, image.code);
  for (unsigned reg = 0; reg < 13; ++reg) core.r[reg] = register_marker(reg);
  core.r[4] = kernel;
  core.r[6] = attrs;
  uint32_t entry = image.address("build_identity_map") - image.base + code_base;
  core.call(entry);
  BuiltMap map;
  map.directory = core.r[3];
  map.stores = core.store_count;
  map.code_address = entry;
  for (uint32_t i = 0; i < PAGE_DIRECTORY_ENTRIES; ++i) {
    auto it = core.stored_words.find(map.directory + 4 * i);
    map.entries.push_back(it == core.stored_words.end() ? 0xdeadbeef : it->second);
  }
  EXPECT_EQ(core.stored_words.size(), PAGE_DIRECTORY_ENTRIES) << "stores outside the directory";
  for (unsigned reg : {4u, 5u, 6u, 7u, 8u, 11u, 12u})
    EXPECT_EQ(core.r[reg], reg == 4 ? kernel : reg == 6 ? attrs : register_marker(reg)) << "r" << reg;
  return map;
}

TEST(IdentityMapModel, MatchesTheValuesWorkedOutByHand) {
  std::vector<uint32_t> pd = expected_page_directory(0x80008000, 0x80101000, ATTRS_V4);
  EXPECT_EQ(page_directory_address(0x80008000), 0x80004000u);
  EXPECT_EQ(pd[0x7ff], 0x7ff00c12u);
  EXPECT_EQ(pd[0x800], 0x80000c1eu);
  EXPECT_EQ(pd[0x8ff], 0x8ff00c1eu);
  EXPECT_EQ(pd[0x900], 0x90000c12u);
  EXPECT_EQ(pd[0], 0x00000c12u);

  std::vector<uint32_t> shifted = expected_page_directory(0x80048000, 0x80101000, ATTRS_V7);
  EXPECT_EQ(shifted[0x800], 0x80000c12u);
  EXPECT_EQ(shifted[0x801], 0x80100c0eu);
  EXPECT_EQ(shifted[0x900], 0x90000c0eu);
  EXPECT_EQ(shifted[0x901], 0x90100c12u);

  std::vector<uint32_t> outside = expected_page_directory(0x80008000, 0x00001000, ATTRS_V4);
  EXPECT_EQ(outside[0], 0x00000c1eu);
  EXPECT_EQ(outside[1], 0x00100c1eu);
  EXPECT_EQ(outside[2], 0x00200c12u);
}

struct MapCase {
  uint32_t kernel, code_base, attrs;
  const char *what;
};

TEST(BuildIdentityMap, WritesWhatTheModelSaysEntryByEntry) {
  const MapCase cases[] = {
      {0x80008000, 0x80101000, ATTRS_V4, "code inside the window"},
      {0x80048000, 0x80101000, ATTRS_V4, "window begins one section up"},
      {0x80048000, 0x8ff00000, ATTRS_V7, "code in the window's last section"},
      {0x60008000, 0x00011000, ATTRS_V4, "code below the window"},
      {0x00008000, 0x00010000, ATTRS_V7, "window from section 0"},
      {0xf0008000, 0x00011000, ATTRS_V4, "window up to the top of the address space"},
      {0xf8048000, 0xf0001000, ATTRS_V7, "window shorter than 256 sections"},
      {0xffffc000, 0x40011000, ATTRS_V4, "directory in the last section"},
      {0x40008000, 0xfff00000, ATTRS_V4, "code in the last section"},
      {0x400c8000, 0x7ff80000, ATTRS_V7, "code at the end of a section"},
  };
  for (const MapCase &c : cases) {
    SCOPED_TRACE(c.what);
    BuiltMap map = build(c.kernel, c.code_base, c.attrs);
    EXPECT_EQ(map.directory, page_directory_address(c.kernel));
    EXPECT_EQ(map.directory % 0x4000, 0u);
    EXPECT_EQ(map.stores, c.code_base >= 0xfff00000 ? 4097u : 4098u);
    std::vector<uint32_t> expected = expected_page_directory(c.kernel, map.code_address, c.attrs);
    for (uint32_t i = 0; i < PAGE_DIRECTORY_ENTRIES; ++i)
      if (map.entries[i] != expected[i]) {
        ADD_FAILURE() << "entry " << std::hex << i << " is " << map.entries[i] << ", not "
                      << expected[i];
        break;
      }
  }
}

TEST(IdentityMapModel, RunsRoundTrip) {
  std::vector<uint32_t> runs = {0, 0x400, 0xc12, 0x400, 0x100, 0x40000c1e, 0x500, 0xb00, 0x50000c12};
  std::vector<uint32_t> pd = page_directory_from_runs(runs);
  EXPECT_EQ(pd, expected_page_directory(0x40008000, 0x40010000, ATTRS_V4));
  EXPECT_EQ(page_directory_from_runs({0, 4096, 0}), std::vector<uint32_t>(4096, 0));
  EXPECT_THROW(page_directory_from_runs({0, 0x400, 0xc12}), std::runtime_error);
  EXPECT_THROW(page_directory_from_runs({0, 0x400, 0xc12, 0x3ff, 0xc01, 0}), std::runtime_error);
}

}  // namespace
