// The node header that every device path is built of. A path is a sequence
// of nodes, each `Length` bytes long (header included), ended by an end node.
#pragma once

#include "uefi/efi/types.h"

struct EFI_DEVICE_PATH_PROTOCOL {
  UINT8 Type;
  UINT8 SubType;
  // Little-endian 16-bit length, held as bytes since nodes are not aligned.
  UINT8 Length[2];
};

constexpr UINT8 END_DEVICE_PATH_TYPE = 0x7f;
constexpr UINT8 END_ENTIRE_DEVICE_PATH_SUBTYPE = 0xff;

static_assert(sizeof(EFI_DEVICE_PATH_PROTOCOL) == 4, "device path node header is 4 bytes");
