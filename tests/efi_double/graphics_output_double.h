// One graphics adapter of the double: its modes, the current one with its
// frame buffer, QueryMode (information records from the pool, which the
// caller frees) and SetMode. Several adapters may live at once.
#pragma once

#include <vector>

#include "tests/efi_double/failure_plan.h"
#include "uefi/efi/graphics_output.h"

namespace efi_double {

class Firmware;

class GraphicsOutputDouble {
 public:
  GraphicsOutputDouble(Firmware &firmware,
                       const std::vector<EFI_GRAPHICS_OUTPUT_MODE_INFORMATION> &modes,
                       UINT32 current, EFI_PHYSICAL_ADDRESS frame_buffer = 0x30000000);
  GraphicsOutputDouble(const GraphicsOutputDouble &) = delete;
  GraphicsOutputDouble &operator=(const GraphicsOutputDouble &) = delete;

  EFI_GRAPHICS_OUTPUT_PROTOCOL *protocol() { return &shape_.protocol; }
  UINT32 current_mode() const { return mode_.Mode; }

  const std::vector<UINT32> &queries() const { return queries_; }
  const std::vector<UINT32> &set_modes() const { return set_modes_; }

  // Per mode number: QueryMode of that mode fails.
  std::vector<UINT32> failing_queries;
  FailurePlan set_mode_plan;

 private:
  // The protocol comes first, so that This leads back to the adapter.
  struct Shape {
    EFI_GRAPHICS_OUTPUT_PROTOCOL protocol;
    GraphicsOutputDouble *self;
  };

  static GraphicsOutputDouble &of(EFI_GRAPHICS_OUTPUT_PROTOCOL *protocol);
  static EFI_STATUS EFIAPI query_mode(EFI_GRAPHICS_OUTPUT_PROTOCOL *protocol, UINT32 mode,
                                      UINTN *size, EFI_GRAPHICS_OUTPUT_MODE_INFORMATION **info);
  static EFI_STATUS EFIAPI set_mode(EFI_GRAPHICS_OUTPUT_PROTOCOL *protocol, UINT32 mode);
  void select(UINT32 mode);

  Firmware &firmware_;
  std::vector<EFI_GRAPHICS_OUTPUT_MODE_INFORMATION> modes_;
  EFI_GRAPHICS_OUTPUT_MODE_INFORMATION current_info_;
  EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE mode_;
  Shape shape_;
  std::vector<UINT32> queries_;
  std::vector<UINT32> set_modes_;
};

// A mode record in one of the fixed formats, or with bit masks.
EFI_GRAPHICS_OUTPUT_MODE_INFORMATION graphics_mode(UINT32 width, UINT32 height, INT32 format,
                                                   UINT32 pixels_per_line = 0);
EFI_GRAPHICS_OUTPUT_MODE_INFORMATION bitmask_mode(UINT32 width, UINT32 height, UINT32 red,
                                                  UINT32 green, UINT32 blue, UINT32 reserved,
                                                  UINT32 pixels_per_line = 0);

}  // namespace efi_double
