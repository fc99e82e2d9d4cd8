// Graphics output set-up: one adapter is chosen, the command line's mode
// request is carried out, and the mode left current is described to the
// kernel in the ScreenInfo record.
#include "uefi/features/graphics_output.h"

#include "lib/string_routines.h"
#include "uefi/console/console.h"
#include "uefi/console/log.h"
#include "uefi/efi/memory.h"
#include "uefi/features/graphics_option.h"
#include "uefi/system_table.h"

namespace {

constexpr UINT32 KEY_WAIT_MICROSECONDS = 10000000;

// Names of the pixel formats in the mode list, one slot per format and a
// last one for any unknown value.
constexpr char PIXEL_FORMAT_NAMES[5][4] = {"rgb", "bgr", "", "blt", "xxx"};

const char *pixel_format_name(INT32 format) {
  const UINT32 index = format >= 0 && format <= PixelBltOnly ? static_cast<UINT32>(format) : 4;
  return PIXEL_FORMAT_NAMES[index];
}

// Modes that the kernel can draw to: everything but Blt-only (and unknown
// formats above it).
bool is_usable(const EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *info) {
  return info->PixelFormat <= PixelBitMask;
}

UINT8 depth_of(const EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *info) {
  return mode_pixel_depth(info->PixelFormat, info->PixelInformation);
}

UINT32 area_of(const EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *info) {
  return info->HorizontalResolution * info->VerticalResolution;
}

// The fields of a queried mode that the choices look at; the firmware's
// record is given back at once.
struct ModeSummary {
  UINT32 width;
  UINT32 height;
  INT32 pixel_format;
  UINT8 depth;
  bool usable;
};

ModeSummary summarize(const EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *info) {
  return {info->HorizontalResolution, info->VerticalResolution, info->PixelFormat,
          depth_of(info), is_usable(info)};
}

bool query_mode(EFI_GRAPHICS_OUTPUT_PROTOCOL *gop, UINT32 mode, ModeSummary *summary) {
  UINTN info_size = 0;
  EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *info = nullptr;
  if (gop->QueryMode(gop, mode, &info_size, &info) != EFI_SUCCESS) {
    return false;
  }
  *summary = summarize(info);
  system_table->BootServices->FreePool(info);
  return true;
}

// The adapter that drives the console, else the first one with a usable
// current mode; NULL when there is none.
EFI_GRAPHICS_OUTPUT_PROTOCOL *choose_adapter(const EFI_HANDLE *handles, UINTN count,
                                             const EFI_GUID *gop_guid) {
  EFI_BOOT_SERVICES *boot = system_table->BootServices;
  EFI_GRAPHICS_OUTPUT_PROTOCOL *fallback = nullptr;
  for (UINTN i = 0; i < count; ++i) {
    EFI_GRAPHICS_OUTPUT_PROTOCOL *gop = nullptr;
    if (boot->HandleProtocol(handles[i], gop_guid, reinterpret_cast<VOID **>(&gop)) !=
            EFI_SUCCESS ||
        !is_usable(gop->Mode->Info)) {
      continue;
    }
    VOID *console_out = nullptr;
    if (boot->HandleProtocol(handles[i], &EFI_CONSOLE_OUT_DEVICE_GUID, &console_out) ==
        EFI_SUCCESS) {
      return gop;
    }
    if (fallback == nullptr) {
      fallback = gop;
    }
  }
  return fallback;
}

UINT32 choose_mode_by_number(EFI_GRAPHICS_OUTPUT_PROTOCOL *gop, UINT32 wanted) {
  const UINT32 current = gop->Mode->Mode;
  if (wanted == current) {
    return current;
  }
  if (wanted >= gop->Mode->MaxMode) {
    log_print(LOG_ERROR "ERROR: Requested mode is invalid\n");
    return current;
  }
  ModeSummary mode;
  if (!query_mode(gop, wanted, &mode)) {
    log_print(LOG_ERROR "ERROR: Couldn't get mode information\n");
    return current;
  }
  if (!mode.usable) {
    log_print(LOG_ERROR "ERROR: Invalid PixelFormat\n");
    return current;
  }
  return wanted;
}

bool matches_resolution(const ModeSummary &mode, const GraphicsRequest &request) {
  return mode.width == request.width && mode.height == request.height &&
         (request.pixel_format < 0 || request.pixel_format == mode.pixel_format) &&
         (request.depth == 0 || request.depth == mode.depth);
}

UINT32 choose_mode_by_resolution(EFI_GRAPHICS_OUTPUT_PROTOCOL *gop,
                                 const GraphicsRequest &request) {
  const UINT32 current = gop->Mode->Mode;
  if (matches_resolution(summarize(gop->Mode->Info), request)) {
    return current;
  }
  for (UINT32 i = 0; i < gop->Mode->MaxMode; ++i) {
    ModeSummary mode;
    if (i != current && query_mode(gop, i, &mode) && mode.usable &&
        matches_resolution(mode, request)) {
      return i;
    }
  }
  log_print(LOG_ERROR "ERROR: Couldn't find requested mode\n");
  return current;
}

// The largest usable mode, the deepest among equally large ones; ties keep
// the current mode, then the lowest number.
UINT32 choose_largest_mode(EFI_GRAPHICS_OUTPUT_PROTOCOL *gop) {
  const UINT32 current = gop->Mode->Mode;
  UINT32 best = current;
  UINT32 best_area = area_of(gop->Mode->Info);
  UINT8 best_depth = depth_of(gop->Mode->Info);
  for (UINT32 i = 0; i < gop->Mode->MaxMode; ++i) {
    ModeSummary mode;
    if (i == current || !query_mode(gop, i, &mode) || !mode.usable) {
      continue;
    }
    const UINT32 area = mode.width * mode.height;
    if (area < best_area) {
      continue;
    }
    if (area > best_area || mode.depth > best_depth) {
      best = i;
      best_area = area;
      best_depth = mode.depth;
    }
  }
  return best;
}

void wait_after_list() {
  console_write("\nPress any key to continue (or wait 10 seconds)\n");
  EFI_INPUT_KEY key;
  const EFI_STATUS status = wait_for_key(KEY_WAIT_MICROSECONDS, &key);
  if (status != EFI_SUCCESS && status != EFI_TIMEOUT) {
    log_print(LOG_ERROR "ERROR: Unable to read key, continuing in 10 seconds\n");
    system_table->BootServices->Stall(KEY_WAIT_MICROSECONDS);
  }
}

void list_modes(EFI_GRAPHICS_OUTPUT_PROTOCOL *gop) {
  const UINT32 max_mode = gop->Mode->MaxMode;
  log_print("Available graphics modes are 0-%u\n", max_mode - 1);
  console_write("  * = current mode\n  - = unusable mode\n");
  for (UINT32 i = 0; i < max_mode; ++i) {
    ModeSummary mode;
    if (!query_mode(gop, i, &mode)) {
      continue;
    }
    // Only a bit-mask mode shows its depth; the others show their name.
    const UINT8 shown_depth = mode.pixel_format == PixelBitMask ? mode.depth : 0;
    log_print("Mode %3u %c%c: Resolution %ux%u-%s%.0hhu\n", i, i == gop->Mode->Mode ? '*' : ' ',
              mode.usable ? ' ' : '-', mode.width, mode.height,
              pixel_format_name(mode.pixel_format), shown_depth);
  }
  wait_after_list();
}

UINT32 choose_mode(EFI_GRAPHICS_OUTPUT_PROTOCOL *gop) {
  switch (graphics_request.kind) {
    case GRAPHICS_REQUEST_MODE:
      return choose_mode_by_number(gop, graphics_request.mode_number);
    case GRAPHICS_REQUEST_RESOLUTION:
      return choose_mode_by_resolution(gop, graphics_request);
    case GRAPHICS_REQUEST_AUTO:
      return choose_largest_mode(gop);
    case GRAPHICS_REQUEST_LIST:
      list_modes(gop);
      return gop->Mode->Mode;
    default:
      return gop->Mode->Mode;
  }
}

void set_fixed_colours(ScreenInfo *screen, UINT8 red_position, UINT8 blue_position) {
  screen->red_size = 8;
  screen->red_position = red_position;
  screen->green_size = 8;
  screen->green_position = 8;
  screen->blue_size = 8;
  screen->blue_position = blue_position;
  screen->reserved_size = 8;
  screen->reserved_position = 24;
}

void fill_screen_info(ScreenInfo *screen, const EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE *mode) {
  const EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *info = mode->Info;
  memset(screen, 0, sizeof(*screen));
  screen->video_type = SCREEN_INFO_VIDEO_TYPE_EFI;
  screen->width = static_cast<UINT16>(info->HorizontalResolution);
  screen->height = static_cast<UINT16>(info->VerticalResolution);

  const UINT32 base_high = static_cast<UINT32>(mode->FrameBufferBase >> 32);
  screen->frame_buffer_base_low = static_cast<UINT32>(mode->FrameBufferBase);
  screen->frame_buffer_base_high = base_high;
  if (base_high != 0) {
    screen->capability_flags |= SCREEN_INFO_CAPABILITY_64BIT_BASE;
  }
  screen->page_count = 1;

  const UINT32 pixels_per_line = info->PixelsPerScanLine;
  if (info->PixelFormat == PixelBitMask) {
    const EFI_PIXEL_BITMASK &masks = info->PixelInformation;
    mask_to_field(masks.RedMask, &screen->red_position, &screen->red_size);
    mask_to_field(masks.GreenMask, &screen->green_position, &screen->green_size);
    mask_to_field(masks.BlueMask, &screen->blue_position, &screen->blue_size);
    mask_to_field(masks.ReservedMask, &screen->reserved_position, &screen->reserved_size);
    const UINT32 depth =
        screen->red_size + screen->green_size + screen->blue_size + screen->reserved_size;
    screen->depth = static_cast<UINT16>(depth);
    screen->line_length = static_cast<UINT16>(pixels_per_line * depth / 8);
  } else {
    if (info->PixelFormat == PixelRedGreenBlueReserved8BitPerColor) {
      set_fixed_colours(screen, 0, 16);
    } else {
      set_fixed_colours(screen, 16, 0);
    }
    screen->depth = 32;
    screen->line_length = static_cast<UINT16>(pixels_per_line * 4);
  }
  screen->frame_buffer_size = static_cast<UINT32>(screen->line_length) * screen->height;
  screen->capability_flags |= SCREEN_INFO_CAPABILITY_SET;
}

UINT8 highest_bit(UINT32 value) {
  UINT8 bit = 31;
  while ((value & 0x80000000u) == 0) {
    value <<= 1;
    --bit;
  }
  return bit;
}

UINT8 lowest_bit(UINT32 value) {
  UINT8 bit = 0;
  while ((value & 1) == 0) {
    value >>= 1;
    ++bit;
  }
  return bit;
}

}  // namespace

void mask_to_field(UINT32 mask, UINT8 *position, UINT8 *size) {
  if (mask == 0) {
    *position = 0;
    *size = 0;
    return;
  }
  *position = lowest_bit(mask);
  *size = static_cast<UINT8>(highest_bit(mask) - *position + 1);
}

UINT8 mode_pixel_depth(INT32 pixel_format, EFI_PIXEL_BITMASK pixel_information) {
  if (pixel_format != PixelBitMask) {
    return 32;
  }
  UINT8 position, size;
  mask_to_field(pixel_information.RedMask | pixel_information.GreenMask |
                    pixel_information.BlueMask | pixel_information.ReservedMask,
                &position, &size);
  return size;
}

EFI_STATUS wait_for_key(UINT32 microseconds, EFI_INPUT_KEY *key) {
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL *con_in = system_table->ConIn;
  if (con_in == nullptr) {
    return EFI_UNSUPPORTED;
  }
  EFI_BOOT_SERVICES *boot = system_table->BootServices;
  EFI_EVENT timer = nullptr;
  EFI_STATUS status = boot->CreateEvent(EVT_TIMER, 0, nullptr, nullptr, &timer);
  if (status != EFI_SUCCESS) {
    return status;
  }
  // The timer counts in units of 100 ns.
  status = boot->SetTimer(timer, TimerRelative, static_cast<UINT64>(microseconds) * 10);
  if (status == EFI_SUCCESS) {
    EFI_EVENT events[2] = {con_in->WaitForKey, timer};
    UINTN fired = 0;
    status = boot->WaitForEvent(2, events, &fired);
    if (status == EFI_SUCCESS) {
      status = fired == 0 ? con_in->ReadKeyStroke(con_in, key) : EFI_TIMEOUT;
    }
  }
  boot->CloseEvent(timer);
  return status;
}

EFI_STATUS setup_graphics_output(ScreenInfo *screen_info, const EFI_GUID *gop_guid,
                                 UINT32 handle_buffer_size) {
  EFI_BOOT_SERVICES *boot = system_table->BootServices;
  EFI_HANDLE *handles = nullptr;
  EFI_STATUS status =
      boot->AllocatePool(EfiLoaderData, handle_buffer_size, reinterpret_cast<VOID **>(&handles));
  if (status != EFI_SUCCESS) {
    return status;
  }
  UINTN size = handle_buffer_size;
  status = boot->LocateHandle(ByProtocol, gop_guid, nullptr, &size, handles);
  if (status == EFI_SUCCESS) {
    EFI_GRAPHICS_OUTPUT_PROTOCOL *gop = choose_adapter(handles, size / sizeof(EFI_HANDLE), gop_guid);
    if (gop == nullptr) {
      status = EFI_NOT_FOUND;
    } else {
      const UINT32 chosen = choose_mode(gop);
      if (chosen != gop->Mode->Mode && gop->SetMode(gop, chosen) != EFI_SUCCESS) {
        log_print(LOG_ERROR "ERROR: Failed to set requested mode\n");
      }
      fill_screen_info(screen_info, gop->Mode);
    }
  }
  boot->FreePool(handles);
  return status;
}
