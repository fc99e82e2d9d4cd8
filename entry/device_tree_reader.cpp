#include "entry/device_tree_reader.h"

namespace {

constexpr uint32_t DEVICE_TREE_MAGIC = 0xd00dfeed;
// Version 16 is the oldest layout read. Version 17 added the structure
// block's size as the header's last word; in a tree of version 16 the total
// size bounds the structure block instead.
constexpr uint32_t OLDEST_VERSION = 16, STRUCTURE_SIZE_VERSION = 17;
constexpr uint32_t VERSION_16_HEADER_SIZE = 36, HEADER_SIZE = 40;
// Offsets 2^31 and up would not fit the signed node offsets.
constexpr uint32_t LARGEST_TOTAL_SIZE = 0x7fffffff;

// Header words, by their byte offset.
constexpr uint32_t HEADER_TOTAL_SIZE = 4, HEADER_STRUCTURE_OFFSET = 8, HEADER_STRINGS_OFFSET = 12,
                   HEADER_RESERVATION_MAP_OFFSET = 16, HEADER_VERSION = 20,
                   HEADER_LAST_COMPATIBLE_VERSION = 24, HEADER_STRINGS_SIZE = 32,
                   HEADER_STRUCTURE_SIZE = 36;

constexpr uint32_t TAG_BEGIN_NODE = 1, TAG_END_NODE = 2, TAG_PROPERTY = 3, TAG_NOP = 4,
                   TAG_END = 9;
constexpr uint32_t TAG_BYTES = 4;
// A property's tag, length and name offset, in front of its value.
constexpr uint32_t PROPERTY_HEADER_BYTES = 12;
constexpr int32_t NO_NODE = -1;

// A block that begins after the header and ends inside the total size.
bool block_fits(uint32_t offset, uint32_t size, uint32_t header_size, uint32_t total_size) {
  return offset >= header_size && offset <= total_size && size <= total_size - offset;
}

uint32_t align_to_tag(uint32_t offset) { return (offset + TAG_BYTES - 1) & ~(TAG_BYTES - 1); }

}  // namespace

uint32_t read_be32(const uint8_t *at) {
  return uint32_t{at[0]} << 24 | uint32_t{at[1]} << 16 | uint32_t{at[2]} << 8 | at[3];
}

bool DeviceTreeReader::open(const void *blob) {
  const auto *header = static_cast<const uint8_t *>(blob);
  if (read_be32(header) != DEVICE_TREE_MAGIC) {
    return false;
  }
  // A tree is read when a reader of version 17 can read it, and when it
  // does not claim to need a later reader than its own version.
  const uint32_t version = read_be32(header + HEADER_VERSION);
  const uint32_t last_compatible = read_be32(header + HEADER_LAST_COMPATIBLE_VERSION);
  if (version < OLDEST_VERSION || last_compatible > STRUCTURE_SIZE_VERSION ||
      last_compatible > version) {
    return false;
  }
  const bool has_structure_size = version >= STRUCTURE_SIZE_VERSION;
  const uint32_t header_size = has_structure_size ? HEADER_SIZE : VERSION_16_HEADER_SIZE;
  const uint32_t total_size = read_be32(header + HEADER_TOTAL_SIZE);
  if (total_size < header_size || total_size > LARGEST_TOTAL_SIZE) {
    return false;
  }
  const uint32_t structure_offset = read_be32(header + HEADER_STRUCTURE_OFFSET);
  // An offset past the total size leaves a version-16 size that wraps, and
  // the block's check fails on the offset.
  const uint32_t structure_size = has_structure_size ? read_be32(header + HEADER_STRUCTURE_SIZE)
                                                     : total_size - structure_offset;
  const uint32_t strings_offset = read_be32(header + HEADER_STRINGS_OFFSET);
  const uint32_t strings_size = read_be32(header + HEADER_STRINGS_SIZE);
  if (!block_fits(read_be32(header + HEADER_RESERVATION_MAP_OFFSET), 0, header_size, total_size) ||
      !block_fits(structure_offset, structure_size, header_size, total_size) ||
      !block_fits(strings_offset, strings_size, header_size, total_size)) {
    return false;
  }
  structure_ = header + structure_offset;
  structure_size_ = structure_size;
  strings_ = header + strings_offset;
  strings_size_ = strings_size;
  return true;
}

// One tag and where the next one begins. The walk stops (TAG_END) at the
// end tag, at a tag no tree holds, and wherever a tag would reach past the
// structure block. A property's length field is signed: a length down to
// -12 ends the property inside its own header, and the next tag is read
// from there, while a property that would not move the walk forward, or
// would end before its own start, stops it.
DeviceTreeReader::Step DeviceTreeReader::next_tag(int32_t offset) const {
  const Step stop = {TAG_END, NO_NODE};
  const uint32_t start = static_cast<uint32_t>(offset);
  if (offset < 0 || structure_size_ < TAG_BYTES || start > structure_size_ - TAG_BYTES) {
    return stop;
  }
  const uint32_t tag = read_be32(structure_ + start);
  uint32_t end = start + TAG_BYTES;
  switch (tag) {
    case TAG_BEGIN_NODE:
      // The node's name, NUL included.
      while (end < structure_size_ && structure_[end] != 0) {
        ++end;
      }
      if (end == structure_size_) {
        return stop;
      }
      ++end;
      break;
    case TAG_PROPERTY: {
      if (structure_size_ - start < PROPERTY_HEADER_BYTES) {
        return stop;
      }
      const int64_t length = static_cast<int32_t>(read_be32(structure_ + start + TAG_BYTES));
      const int64_t property_end = int64_t{start} + PROPERTY_HEADER_BYTES + length;
      if (property_end <= int64_t{start} || property_end > int64_t{structure_size_}) {
        return stop;
      }
      end = static_cast<uint32_t>(property_end);
      break;
    }
    case TAG_END_NODE:
    case TAG_NOP:
      break;
    default:
      return stop;
  }
  return {tag, static_cast<int32_t>(align_to_tag(end))};
}

// Equal to `name` with its NUL, inside the strings block.
bool DeviceTreeReader::name_is(uint32_t name_offset, const char *name) const {
  if (name_offset >= strings_size_) {
    return false;
  }
  const uint32_t room = strings_size_ - name_offset;
  for (uint32_t i = 0; i < room; ++i) {
    if (strings_[name_offset + i] != static_cast<uint8_t>(name[i])) {
      return false;
    }
    if (name[i] == '\0') {
      return true;
    }
  }
  return false;
}

int32_t DeviceTreeReader::root() const { return next_tag(0).tag == TAG_BEGIN_NODE ? 0 : NO_NODE; }

int32_t DeviceTreeReader::next_node(int32_t node) const {
  int32_t offset = 0;
  if (node >= 0) {
    const Step begin = next_tag(node);
    if (begin.tag != TAG_BEGIN_NODE) {
      return NO_NODE;
    }
    offset = begin.next;
  }
  // Every step moves forward, so the walk ends inside the structure block.
  for (;;) {
    const Step step = next_tag(offset);
    if (step.tag == TAG_END) {
      return NO_NODE;
    }
    if (step.tag == TAG_BEGIN_NODE) {
      return offset;
    }
    offset = step.next;
  }
}

// A node's properties are the property tags right after its begin tag, with
// no-operation tags among them; the first other tag ends them.
const uint8_t *DeviceTreeReader::property(int32_t node, const char *name, int32_t *length) const {
  *length = NO_NODE;
  const Step begin = next_tag(node);
  if (begin.tag != TAG_BEGIN_NODE) {
    return nullptr;
  }
  for (int32_t offset = begin.next;;) {
    const Step step = next_tag(offset);
    if (step.tag == TAG_PROPERTY) {
      const uint8_t *property = structure_ + offset;
      if (name_is(read_be32(property + 2 * TAG_BYTES), name)) {
        *length = static_cast<int32_t>(read_be32(property + TAG_BYTES));
        return property + PROPERTY_HEADER_BYTES;
      }
    } else if (step.tag != TAG_NOP) {
      return nullptr;
    }
    offset = step.next;
  }
}
