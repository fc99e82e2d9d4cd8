#include "tests/memory_start/damaged_trees.h"

#include <cctype>
#include <functional>

namespace {

constexpr const char *DAMAGED_NODE = "/memory@40200000";

using Property = std::pair<std::string, Bytes>;

// The intact node comes first in document order, so that it has been seen
// wherever the damage ends the walk.
Bytes tree_with(std::vector<Property> damaged_node_properties) {
  return build_tree({"",
                     {{"#address-cells", cells({1})}, {"#size-cells", cells({1})}},
                     {memory_node("memory@40600000", {{"reg", cells({FIRST_NODE_BANK, 0x1000000})}}),
                      {"memory@40200000", std::move(damaged_node_properties), {}}}});
}

const Property DEVICE_TYPE = {"device_type", text("memory")};
const Property REG = {"reg", cells({DAMAGED_NODE_BANK, 0x100000})};
const Property USABLE = {"velto,usable-memory", cells({DAMAGED_NODE_BANK, 0x100000})};

// The damaged node holds every property the check may read: device_type,
// reg, and for the usable-memory cases the list that stands in for reg.
Bytes intact_tree(const std::string &property) {
  if (property == "velto,usable-memory") return tree_with({DEVICE_TYPE, REG, USABLE});
  return tree_with({DEVICE_TYPE, REG});
}

std::string identifier(std::string text) {
  for (char &c : text)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return text;
}

}  // namespace

std::vector<DamagedTree> damaged_trees() {
  std::vector<DamagedTree> trees;
  const auto add = [&](const std::string &name, uint32_t expected, const Bytes &blob) {
    trees.push_back({name, blob, expected});
  };

  add("intact", DAMAGED_NODE_BANK, intact_tree("reg"));
  for (const char *property : {"device_type", "reg", "velto,usable-memory"}) {
    const std::string p = identifier(property);
    // A property that cannot be found: a missing usable-memory list leaves
    // "reg" in its place; without either of the others the node is lost.
    const uint32_t when_not_found = p == "velto_usable_memory" ? DAMAGED_NODE_BANK : FIRST_NODE_BANK;
    // 0xffffffff and 0xfffffffc are -1 and -4: a property without a value,
    // not a list of almost 4 GiB, which still stands in for "reg".
    for (int32_t length : {-1, -4}) {
      Bytes blob = intact_tree(property);
      set_property_length(blob, DAMAGED_NODE, property, uint32_t(length));
      add(p + "_length_minus_" + std::to_string(-length), FIRST_NODE_BANK, blob);
    }
    // -12 would end the property where it begins, -16 before that, and
    // 1 MiB past the structure block: the walk stops at such a property.
    for (int32_t length : {-12, -16, 0x100000}) {
      Bytes blob = intact_tree(property);
      set_property_length(blob, DAMAGED_NODE, property, uint32_t(length));
      add(p + (length > 0 ? "_length_past_the_structure_block"
                          : "_length_minus_" + std::to_string(-length)),
          when_not_found, blob);
    }
    // A name outside the strings block is no name the check looks for.
    const Bytes intact = intact_tree(property);
    for (uint32_t past_strings : {header_field(intact, HeaderField::strings_size), 0xffffffffu}) {
      Bytes blob = intact;
      set_property_name_offset(blob, DAMAGED_NODE, property, past_strings);
      add(p + "_name_offset_" + (past_strings == 0xffffffffu ? "0xffffffff" : "past_the_strings"),
          when_not_found, blob);
    }
  }

  // A usable-memory list of length -4 whose header's last word, the name
  // offset, lies past the structure block: the walk ends there, and "reg",
  // found before it, stands.
  {
    Bytes blob = intact_tree("velto,usable-memory");
    set_property_length(blob, DAMAGED_NODE, "velto,usable-memory", uint32_t(-4));
    const size_t header = property_header_offset(blob, DAMAGED_NODE, "velto,usable-memory");
    set_header_field(blob, HeaderField::structure_size,
                     uint32_t(header + 11) - header_field(blob, HeaderField::structure_offset));
    add("usable_memory_header_past_the_structure_block", DAMAGED_NODE_BANK, blob);
  }

  // No-op tags among the damaged node's properties: the properties go on
  // after them.
  {
    Bytes blob = tree_with({DEVICE_TYPE, {"velto,removed", cells({0})}, REG});
    nop_property(blob, DAMAGED_NODE, "velto,removed");
    add("nop_among_the_properties", DAMAGED_NODE_BANK, blob);
  }

  // The structure block ends the blob and stops 2 bytes into its end tag:
  // the walk ends there, having seen both nodes, and reads nothing past the
  // blob.
  {
    Bytes blob = with_structure_block_last(intact_tree("reg"));
    blob.resize(blob.size() - 2);
    set_header_field(blob, HeaderField::total_size, uint32_t(blob.size()));
    set_header_field(blob, HeaderField::structure_size,
                     header_field(blob, HeaderField::structure_size) - 2);
    add("structure_block_ends_inside_the_end_tag", DAMAGED_NODE_BANK, blob);
  }

  // Version 16 has no structure-block size: the total size bounds the
  // structure block. Older versions, and a tree that claims to need a later
  // reader than its own version, are not read.
  {
    const Bytes version_16 = as_version_16(intact_tree("reg"));
    add("version_16", DAMAGED_NODE_BANK, version_16);

    // The memory-reservation map right after the 36 bytes of a version-16
    // header, where version 17 would keep the structure block's size.
    const uint32_t padding = header_field(version_16, HeaderField::reservation_map_offset) - 36;
    Bytes short_header(version_16.begin(), version_16.begin() + 36);
    short_header.insert(short_header.end(), version_16.begin() + 36 + padding, version_16.end());
    for (HeaderField field : {HeaderField::structure_offset, HeaderField::strings_offset,
                              HeaderField::reservation_map_offset, HeaderField::total_size})
      set_header_field(short_header, field, header_field(short_header, field) - padding);
    add("version_16_header_of_36_bytes", DAMAGED_NODE_BANK, short_header);

    // The total size ends inside the damaged node's "reg" (the structure
    // block last, so that the strings block stays inside).
    Bytes cut = with_structure_block_last(version_16);
    cut.resize(property_header_offset(cut, DAMAGED_NODE, "reg") + 14);
    set_header_field(cut, HeaderField::total_size, uint32_t(cut.size()));
    add("version_16_total_size_inside_reg", FIRST_NODE_BANK, cut);

    Bytes offset_past = version_16;
    set_header_field(offset_past, HeaderField::structure_offset, uint32_t(version_16.size()) + 4);
    add("version_16_structure_offset_past_the_end", DAMAGED_TREE_GUESS, offset_past);

    Bytes needs_17 = version_16;
    set_header_field(needs_17, HeaderField::last_compatible_version, 17);
    add("version_16_last_compatible_17", DAMAGED_TREE_GUESS, needs_17);

    Bytes version_15 = version_16;
    set_header_field(version_15, HeaderField::version, 15);
    set_header_field(version_15, HeaderField::last_compatible_version, 15);
    add("version_15", DAMAGED_TREE_GUESS, version_15);
  }

  // Lengths that are not a multiple of 4: whole cells count, the rest not.
  const Bytes nine_bytes = {0x40, 0x20, 0, 0, 0, 0x10, 0, 0, 0xff};
  const Bytes seven_bytes = {0x40, 0x20, 0, 0, 0, 0x10, 0};
  add("reg_of_9_bytes_holds_a_bank", DAMAGED_NODE_BANK, tree_with({DEVICE_TYPE, {"reg", nine_bytes}}));
  add("reg_of_7_bytes_holds_none", FIRST_NODE_BANK, tree_with({DEVICE_TYPE, {"reg", seven_bytes}}));
  add("usable_memory_of_7_bytes_holds_none_and_reg_is_not_read", FIRST_NODE_BANK,
      tree_with({DEVICE_TYPE, REG, {"velto,usable-memory", seven_bytes}}));
  add("device_type_of_6_bytes_is_not_memory", FIRST_NODE_BANK,
      tree_with({{"device_type", Bytes{'m', 'e', 'm', 'o', 'r', 'y'}}, REG}));
  add("device_type_of_9_bytes_compares_its_first_7", DAMAGED_NODE_BANK,
      tree_with({{"device_type", Bytes{'m', 'e', 'm', 'o', 'r', 'y', 0, 'x', 0}}, REG}));

  // Headers that do not fit the tree: it is not used at all.
  struct HeaderDamage {
    const char *name;
    HeaderField field;
    std::function<uint32_t(const Bytes &)> value;
  };
  const auto total = [](const Bytes &b) { return header_field(b, HeaderField::total_size); };
  const HeaderDamage header_damages[] = {
      {"total_size_0xffffffff", HeaderField::total_size, [](const Bytes &) { return 0xffffffffu; }},
      {"total_size_0x80000000", HeaderField::total_size, [](const Bytes &) { return 0x80000000u; }},
      {"structure_block_past_the_total_size", HeaderField::structure_size,
       [&](const Bytes &b) { return total(b) - header_field(b, HeaderField::structure_offset) + 4; }},
      {"structure_size_0xffffffff", HeaderField::structure_size, [](const Bytes &) { return 0xffffffffu; }},
      {"strings_block_past_the_total_size", HeaderField::strings_size,
       [&](const Bytes &b) { return total(b) - header_field(b, HeaderField::strings_offset) + 1; }},
      {"structure_offset_past_the_end", HeaderField::structure_offset,
       [&](const Bytes &b) { return total(b) + 0x1000; }},
      {"strings_offset_past_the_end", HeaderField::strings_offset,
       [&](const Bytes &b) { return total(b) + 0x1000; }},
      {"reservation_map_offset_past_the_end", HeaderField::reservation_map_offset,
       [&](const Bytes &b) { return total(b) + 4; }},
      {"structure_offset_0xfffffff0", HeaderField::structure_offset,
       [](const Bytes &) { return 0xfffffff0u; }},
  };
  for (const HeaderDamage &d : header_damages) {
    Bytes blob = intact_tree("reg");
    set_header_field(blob, d.field, d.value(blob));
    add(d.name, DAMAGED_TREE_GUESS, blob);
  }
  return trees;
}

void PrintTo(const DamagedTree &tree, std::ostream *os) { *os << tree.name; }
