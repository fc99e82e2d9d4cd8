#include "tests/efi_double/graphics_output_double.h"

#include <algorithm>
#include <string.h>

#include "tests/efi_double/firmware.h"

namespace efi_double {

EFI_GRAPHICS_OUTPUT_MODE_INFORMATION graphics_mode(UINT32 width, UINT32 height, INT32 format,
                                                   UINT32 pixels_per_line) {
  EFI_GRAPHICS_OUTPUT_MODE_INFORMATION info = {};
  info.HorizontalResolution = width;
  info.VerticalResolution = height;
  info.PixelFormat = format;
  info.PixelsPerScanLine = pixels_per_line ? pixels_per_line : width;
  return info;
}

EFI_GRAPHICS_OUTPUT_MODE_INFORMATION bitmask_mode(UINT32 width, UINT32 height, UINT32 red,
                                                  UINT32 green, UINT32 blue, UINT32 reserved,
                                                  UINT32 pixels_per_line) {
  EFI_GRAPHICS_OUTPUT_MODE_INFORMATION info =
      graphics_mode(width, height, PixelBitMask, pixels_per_line);
  info.PixelInformation = {red, green, blue, reserved};
  return info;
}

GraphicsOutputDouble::GraphicsOutputDouble(
    Firmware &firmware, const std::vector<EFI_GRAPHICS_OUTPUT_MODE_INFORMATION> &modes,
    UINT32 current, EFI_PHYSICAL_ADDRESS frame_buffer)
    : firmware_(firmware), modes_(modes), current_info_(), mode_(), shape_() {
  shape_.protocol.QueryMode = query_mode;
  shape_.protocol.SetMode = set_mode;
  shape_.protocol.Mode = &mode_;
  shape_.self = this;
  mode_.MaxMode = static_cast<UINT32>(modes_.size());
  mode_.Info = &current_info_;
  mode_.SizeOfInfo = sizeof(current_info_);
  mode_.FrameBufferBase = frame_buffer;
  select(current);
}

void GraphicsOutputDouble::select(UINT32 mode) {
  mode_.Mode = mode;
  current_info_ = modes_.at(mode);
  mode_.FrameBufferSize = current_info_.PixelsPerScanLine * current_info_.VerticalResolution * 4;
}

GraphicsOutputDouble &GraphicsOutputDouble::of(EFI_GRAPHICS_OUTPUT_PROTOCOL *protocol) {
  return *reinterpret_cast<Shape *>(protocol)->self;
}

EFI_STATUS EFIAPI GraphicsOutputDouble::query_mode(EFI_GRAPHICS_OUTPUT_PROTOCOL *protocol,
                                                   UINT32 mode, UINTN *size,
                                                   EFI_GRAPHICS_OUTPUT_MODE_INFORMATION **info) {
  GraphicsOutputDouble &self = of(protocol);
  self.queries_.push_back(mode);
  if (!size || !info || mode >= self.modes_.size()) {
    self.firmware_.report("QueryMode: NULL argument or mode out of range");
    return EFI_INVALID_PARAMETER;
  }
  if (std::count(self.failing_queries.begin(), self.failing_queries.end(), mode))
    return EFI_DEVICE_ERROR;
  VOID *record = nullptr;
  EFI_STATUS status = self.firmware_.boot_services.AllocatePool(
      EfiBootServicesData, sizeof(EFI_GRAPHICS_OUTPUT_MODE_INFORMATION), &record);
  if (status != EFI_SUCCESS) return status;
  memcpy(record, &self.modes_[mode], sizeof(EFI_GRAPHICS_OUTPUT_MODE_INFORMATION));
  *info = static_cast<EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *>(record);
  *size = sizeof(EFI_GRAPHICS_OUTPUT_MODE_INFORMATION);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GraphicsOutputDouble::set_mode(EFI_GRAPHICS_OUTPUT_PROTOCOL *protocol,
                                                 UINT32 mode) {
  GraphicsOutputDouble &self = of(protocol);
  self.set_modes_.push_back(mode);
  EFI_STATUS failure = self.set_mode_plan.next();
  if (failure != EFI_SUCCESS) return failure;
  if (mode >= self.modes_.size()) return EFI_UNSUPPORTED;
  self.select(mode);
  return EFI_SUCCESS;
}

}  // namespace efi_double
