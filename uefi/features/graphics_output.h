// Graphics output set-up: choose an adapter, carry out the "video=efifb:"
// request and describe the resulting mode to the kernel in a ScreenInfo
// record.
#pragma once

#include "uefi/efi/graphics_output.h"
#include "uefi/efi/simple_text_input.h"
#include "uefi/efi/types.h"

constexpr EFI_GUID VELTO_EFI_ARM_SCREEN_INFO_TABLE_GUID = {
    0xe03fc20a, 0x85dc, 0x406e, {0xb9, 0x0e, 0x4a, 0xb5, 0x02, 0x37, 0x1d, 0x95}};

// The kernel's screen-information record, a configuration table. Fields sit
// at fixed byte offsets, two of the 32-bit ones unaligned, so the record is
// packed; the gaps are bytes that the fill leaves alone.
struct __attribute__((packed)) ScreenInfo {
  UINT8 unused_00[15];
  UINT8 video_type;
  UINT8 unused_10[2];
  UINT16 width;
  UINT16 height;
  UINT16 depth;
  UINT32 frame_buffer_base_low;
  UINT32 frame_buffer_size;
  UINT8 unused_20[4];
  UINT16 line_length;
  UINT8 red_size;
  UINT8 red_position;
  UINT8 green_size;
  UINT8 green_position;
  UINT8 blue_size;
  UINT8 blue_position;
  UINT8 reserved_size;
  UINT8 reserved_position;
  UINT8 unused_2e[4];
  UINT16 page_count;
  UINT8 unused_34[2];
  UINT32 capability_flags;
  UINT32 frame_buffer_base_high;
  UINT8 unused_3e[2];
};

static_assert(sizeof(ScreenInfo) == 64, "ScreenInfo is 64 bytes");
static_assert(offsetof(ScreenInfo, video_type) == 0x0f, "ScreenInfo layout");
static_assert(offsetof(ScreenInfo, frame_buffer_base_low) == 0x18, "ScreenInfo layout");
static_assert(offsetof(ScreenInfo, line_length) == 0x24, "ScreenInfo layout");
static_assert(offsetof(ScreenInfo, page_count) == 0x32, "ScreenInfo layout");
static_assert(offsetof(ScreenInfo, capability_flags) == 0x36, "ScreenInfo layout");
static_assert(offsetof(ScreenInfo, frame_buffer_base_high) == 0x3a, "ScreenInfo layout");

constexpr UINT8 SCREEN_INFO_VIDEO_TYPE_EFI = 0x70;
constexpr UINT32 SCREEN_INFO_CAPABILITY_SET = 1;        // set by every fill
constexpr UINT32 SCREEN_INFO_CAPABILITY_64BIT_BASE = 2;  // frame buffer at or above 4 GiB

// Picks an adapter among the handles that carry `gop_guid` (the size of the
// handle buffer is `handle_buffer_size`, as a size-only LocateHandle
// reported it), applies `graphics_request` and fills `screen_info` from the
// mode that is then current. EFI_SUCCESS when the record is filled; else the
// failing AllocatePool or LocateHandle status, or EFI_NOT_FOUND when no
// adapter is usable, with the record untouched.
EFI_STATUS setup_graphics_output(ScreenInfo *screen_info, const EFI_GUID *gop_guid,
                                 UINT32 handle_buffer_size);

// Bits per pixel of a mode: the span of the OR of the masks for a bit-mask
// mode (0 when all are 0), 32 for every other format.
UINT8 mode_pixel_depth(INT32 pixel_format, EFI_PIXEL_BITMASK pixel_information);

// Lowest set bit and span from lowest to highest set bit of `mask`; 0, 0 for
// a zero mask.
void mask_to_field(UINT32 mask, UINT8 *position, UINT8 *size);

// Waits for a key press on ConIn or for `microseconds`, whichever comes
// first: the ReadKeyStroke status, EFI_TIMEOUT, EFI_UNSUPPORTED without a
// ConIn, or the status of a failing event service.
EFI_STATUS wait_for_key(UINT32 microseconds, EFI_INPUT_KEY *key);
