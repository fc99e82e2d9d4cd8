// The device tree that the kernel receives: every property with its length
// and big-endian value, what is carried over from a source tree, and the
// failures of the tree's construction.
#include <gtest/gtest.h>

#include <libfdt.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/uefi_road/road_fixture.h"
#include "uefi/kernel_device_tree.h"
#include "uefi/system_table.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Byte 0 takes the top eight bits (shift 56) and byte 7 the lowest (shift 0): 0x100100000 becomes
// 00 00 00 01 00 10 00 00.
Bytes be64(uint64_t value) {
  Bytes b(8);
  for (int i = 0; i < 8; ++i) b[i] = static_cast<uint8_t>(value >> (56 - 8 * i));
  return b;
}

// The same with shifts from 24 down to 0: 2 becomes 00 00 00 02.
Bytes be32(uint32_t value) {
  Bytes b(4);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
  return b;
}

// A source tree made with libfdt: a root with one "model" property, given
// reservations and, when `chosen` is not empty, a /chosen node with those
// string properties.
Bytes make_source(const std::vector<std::pair<uint64_t, uint64_t>> &reservations,
                  const std::vector<std::pair<std::string, std::string>> &chosen,
                  size_t capacity = 0x4000) {
  // The capacity is only working room; the returned vector is cut to the packed size.
  Bytes tree(capacity);
  EXPECT_EQ(fdt_create_empty_tree(tree.data(), static_cast<int>(tree.size())), 0);
  for (auto [address, size] : reservations)
    EXPECT_EQ(fdt_add_mem_rsv(tree.data(), address, size), 0);
  EXPECT_EQ(fdt_setprop_string(tree.data(), 0, "model", "velto-test-board"), 0);
  if (!chosen.empty()) {
    // Setting properties on a node does not move the node itself, so one offset serves the whole
    // loop.
    int node = fdt_add_subnode(tree.data(), 0, "chosen");
    EXPECT_GE(node, 0);
    for (const auto &[name, value] : chosen)
      EXPECT_EQ(fdt_setprop_string(tree.data(), node, name.c_str(), value.c_str()), 0);
  }
  // Packing makes the header's total size equal to the vector's, so tests can pass source.size()
  // as the exact length.
  EXPECT_EQ(fdt_pack(tree.data()), 0);
  tree.resize(fdt_totalsize(tree.data()));
  return tree;
}

class KernelDeviceTreeTest : public RoadTest {
 protected:
  // Filled with a pattern and not zeros, so the builder cannot lean on a cleared buffer.
  KernelDeviceTreeTest() : tree(NEW_TREE_SIZE, 0xa5) {}

  // The stated size is separate from the source's own, so a test can let the two disagree. A null
  // source asks for a generated tree.
  EFI_STATUS build(const char *command_line, UINT64 initrd_address, UINT64 initrd_size,
                   const Bytes *source, UINT32 source_size) {
    return build_kernel_device_tree(tree.data(), command_line, initrd_address, initrd_size,
                                    source ? source->data() : nullptr, source_size);
  }

  // The property's bytes, or nothing with found = false.
  Bytes property(const char *path, const char *name, bool *found = nullptr) {
    // An absent node gives a negative offset, treated like an absent property. An empty result
    // alone is ambiguous, as a property may have no bytes; found settles it.
    int node = fdt_path_offset(tree.data(), path);
    int length = 0;
    const void *value = node < 0 ? nullptr : fdt_getprop(tree.data(), node, name, &length);
    if (found) *found = value != nullptr;
    if (!value) return {};
    const uint8_t *bytes = static_cast<const uint8_t *>(value);
    return Bytes(bytes, bytes + length);
  }

  // The flag needs no start value: property sets it on both outcomes.
  bool has(const char *path, const char *name) {
    bool found;
    property(path, name, &found);
    return found;
  }

  Bytes tree;
};

TEST_F(KernelDeviceTreeTest, GeneratedTreeCarriesEveryPropertyAtItsLength) {
  ASSERT_EQ(build("console=ttyAMA0 root=/dev/vda", 0x20000000, 0x10000, nullptr, 0), EFI_SUCCESS);
  ASSERT_EQ(fdt_check_header(tree.data()), 0);
  EXPECT_EQ(property("/", "#address-cells"), be32(2));
  EXPECT_EQ(property("/", "#size-cells"), be32(2));
  const char *args = "console=ttyAMA0 root=/dev/vda";
  // One byte more than strlen, as the terminating zero belongs to the property.
  EXPECT_EQ(property("/chosen", "bootargs"), Bytes(args, args + strlen(args) + 1));
  EXPECT_EQ(property("/chosen", "velto,initrd-start"),
            (Bytes{0, 0, 0, 0, 0x20, 0x00, 0x00, 0x00}));
  // The end is exclusive: 0x20000000 + 0x10000 = 0x20010000.
  EXPECT_EQ(property("/chosen", "velto,initrd-end"), (Bytes{0, 0, 0, 0, 0x20, 0x01, 0x00, 0x00}));
  EXPECT_EQ(property("/chosen", "velto,uefi-system-table"),
            be64(reinterpret_cast<uintptr_t>(::system_table)));
  // The map is not known yet, so its four properties hold all ones at their final widths of 8, 4,
  // 4 and 4 bytes. The exit callback refuses a placeholder of another length.
  EXPECT_EQ(property("/chosen", "velto,uefi-mmap-start"), Bytes(8, 0xff));
  EXPECT_EQ(property("/chosen", "velto,uefi-mmap-size"), Bytes(4, 0xff));
  EXPECT_EQ(property("/chosen", "velto,uefi-mmap-desc-size"), Bytes(4, 0xff));
  EXPECT_EQ(property("/chosen", "velto,uefi-mmap-desc-ver"), Bytes(4, 0xff));
  EXPECT_EQ(fdt_num_mem_rsv(tree.data()), 0);
  // Packed: what the kernel gets is the size in use, not the 2 MiB.
  EXPECT_LT(fdt_totalsize(tree.data()), 0x1000u);
  // The strings block comes last, so a total size equal to its end means that no slack is left.
  EXPECT_EQ(fdt_totalsize(tree.data()), fdt_off_dt_strings(tree.data()) +
                                            fdt_size_dt_strings(tree.data()));
  EXPECT_EQ(console_text(), "");
}

// 0xfff00000 + 0x200000 = 0x100100000; a 32-bit sum would wrap to 0x00100000, below the start.
TEST_F(KernelDeviceTreeTest, InitrdEndIsASixtyFourBitSum) {
  ASSERT_EQ(build("", 0xfff00000, 0x200000, nullptr, 0), EFI_SUCCESS);
  EXPECT_EQ(property("/chosen", "velto,initrd-end"), be64(0x100100000ull));
}

TEST_F(KernelDeviceTreeTest, EmptyOrMissingCommandLineWritesNoBootargs) {
  // The cast gives both elements one type, which the braced list needs. An initrd size of 0
  // likewise leaves out both initrd properties.
  for (const char *line : {static_cast<const char *>(nullptr), ""}) {
    ASSERT_EQ(build(line, 0, 0, nullptr, 0), EFI_SUCCESS);
    EXPECT_FALSE(has("/chosen", "bootargs"));
    EXPECT_FALSE(has("/chosen", "velto,initrd-start"));
    EXPECT_FALSE(has("/chosen", "velto,initrd-end"));
    EXPECT_TRUE(has("/chosen", "velto,uefi-system-table"));
  }
}

TEST_F(KernelDeviceTreeTest, SourceTreeIsCopiedWithoutItsReservations) {
  // The source's initrd start is a string on purpose: an 8-byte address written over it would show
  // at once.
  Bytes source = make_source({{0x48000000, 0x1000}, {0x49000000, 0x2000}, {0x4a000000, 0x3000}},
                             {{"bootargs", "from the source"}, {"velto,initrd-start", "kept"}});
  ASSERT_EQ(fdt_num_mem_rsv(source.data()), 3);
  const Bytes original = source;
  ASSERT_EQ(build("", 0, 0, &source, static_cast<UINT32>(source.size())), EFI_SUCCESS);
  EXPECT_EQ(fdt_num_mem_rsv(tree.data()), 0);
  EXPECT_EQ(property("/", "model"), Bytes({'v', 'e', 'l', 't', 'o', '-', 't', 'e', 's', 't', '-',
                                           'b', 'o', 'a', 'r', 'd', 0}));
  // Not written here, so the source's own values stay.
  const char *kept = "from the source";
  EXPECT_EQ(property("/chosen", "bootargs"), Bytes(kept, kept + strlen(kept) + 1));
  EXPECT_EQ(property("/chosen", "velto,initrd-start"), Bytes({'k', 'e', 'p', 't', 0}));
  // A copy gets no cell counts of its own.
  EXPECT_FALSE(has("/", "#address-cells"));
  EXPECT_EQ(source, original);
}

// The size of 0 passed here states no length, so the source's header alone counts.
TEST_F(KernelDeviceTreeTest, CommandLineReplacesTheSourceBootargs) {
  Bytes source = make_source({}, {{"bootargs", "old"}});
  ASSERT_EQ(build("new", 0, 0, &source, 0), EFI_SUCCESS);
  EXPECT_EQ(property("/chosen", "bootargs"), Bytes({'n', 'e', 'w', 0}));
}

TEST_F(KernelDeviceTreeTest, SourceWithoutChosenGetsOneUnderTheRoot) {
  Bytes source = make_source({}, {});
  ASSERT_EQ(build("quiet", 0, 0, &source, static_cast<UINT32>(source.size())), EFI_SUCCESS);
  // Looked up as a direct child of the root, not just by path.
  EXPECT_GE(fdt_subnode_offset(tree.data(), 0, "chosen"), 0);
  EXPECT_EQ(property("/chosen", "bootargs"), Bytes({'q', 'u', 'i', 'e', 't', 0}));
}

TEST_F(KernelDeviceTreeTest, SourceSizeAgainstItsHeader) {
  Bytes source = make_source({}, {{"bootargs", "x"}});
  const UINT32 total = static_cast<UINT32>(source.size());
  // A size of 0 skips the comparison, and a size above the header's total is fine, as spare room
  // does no harm. One byte less than the total is already truncated.
  const struct {
    UINT32 size;
    bool accepted;
  } cases[] = {{0, true}, {total, true}, {total + 100, true}, {total - 1, false}, {8, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.size);
    // Console text piles up, so without this an accepted case after a refused one would see the
    // old errors.
    firmware.console.clear();
    EFI_STATUS status = build("", 0, 0, &source, c.size);
    if (c.accepted) {
      EXPECT_EQ(status, EFI_SUCCESS);
      EXPECT_EQ(console_text(), "");
    } else {
      EXPECT_EQ(status, EFI_LOAD_ERROR);
      EXPECT_EQ(console_text(),
                "EFI stub: ERROR: Truncated device tree! foo!\n"
                "EFI stub: ERROR: Unable to construct new device tree.\n");
    }
  }
}

TEST_F(KernelDeviceTreeTest, InvalidSourceHeaderIsRefused) {
  Bytes source = make_source({}, {});
  // Spoils the first byte of the magic number, d0 to 2f; the rest of the tree stays whole.
  source[0] ^= 0xff;
  EXPECT_EQ(build("", 0, 0, &source, static_cast<UINT32>(source.size())), EFI_LOAD_ERROR);
  EXPECT_EQ(console_text(),
            "EFI stub: ERROR: Device Tree header not valid!\n"
            "EFI stub: ERROR: Unable to construct new device tree.\n");
}

// The blob alone takes all 2 MiB, so with header and structure the tree cannot fit the new one.
// The size of 0 keeps the truncation check out of it, and only the general error is printed.
TEST_F(KernelDeviceTreeTest, SourceThatDoesNotFitTwoMibIsRefused) {
  Bytes source(0x210000);
  ASSERT_EQ(fdt_create_empty_tree(source.data(), static_cast<int>(source.size())), 0);
  Bytes blob(0x200000, 0x42);
  ASSERT_EQ(fdt_setprop(source.data(), 0, "blob", blob.data(), static_cast<int>(blob.size())), 0);
  ASSERT_EQ(fdt_pack(source.data()), 0);
  EXPECT_EQ(build("", 0, 0, &source, 0), EFI_LOAD_ERROR);
  EXPECT_EQ(console_text(), "EFI stub: ERROR: Unable to construct new device tree.\n");
}

TEST_F(KernelDeviceTreeTest, CommandLineThatDoesNotFitIsRefused) {
  // A source that leaves less room than the command line needs.
  Bytes source(0x1ffc00);
  ASSERT_EQ(fdt_create_empty_tree(source.data(), static_cast<int>(source.size())), 0);
  // The copy itself still fits: the source is at most 0x1ffc00 bytes. Beside the blob 0x1000 bytes
  // remain for everything else, while the command line needs 0x1001 with its terminating zero.
  Bytes blob(0x1ff000, 0x42);
  ASSERT_EQ(fdt_setprop(source.data(), 0, "blob", blob.data(), static_cast<int>(blob.size())), 0);
  ASSERT_EQ(fdt_pack(source.data()), 0);
  std::string line(0x1000, 'a');
  EXPECT_EQ(build(line.c_str(), 0, 0, &source, 0), EFI_LOAD_ERROR);
  EXPECT_EQ(console_text(), "EFI stub: ERROR: Unable to construct new device tree.\n");
}

}  // namespace
