// The processor state in which the firmware entered the boot image and in
// which it left it after the exit from boot services, recorded for the
// kernel in a configuration table; and the check that the processor can run
// the LPAE kernel.
#pragma once

#include "uefi/efi/types.h"

// ef79e4aa-3c3d-4989-b902-07a943e550d2
constexpr EFI_GUID VELTO_EFI_ARM_CPU_STATE_TABLE_GUID = {
    0xef79e4aa, 0x3c3d, 0x4989, {0xb9, 0x02, 0x07, 0xa9, 0x43, 0xe5, 0x50, 0xd2}};

// The registers' raw values. The control register is HSCTLR when the CPSR
// beside it names HYP mode, else SCTLR.
struct CpuStateTable {
  UINT32 cpsr_at_entry;
  UINT32 control_at_entry;
  UINT32 cpsr_after_exit;
  UINT32 control_after_exit;
};

static_assert(sizeof(CpuStateTable) == 16, "CpuStateTable is 16 bytes");

// The installed table; set by check_cpu_state.
extern CpuStateTable *cpu_state_table;

// Reports the entry mode, installs the table with the entry half written and
// refuses a processor without the Long-descriptor translation format
// (EFI_UNSUPPORTED, the table withdrawn again). Every failure has been
// reported, and nothing of it stays taken.
EFI_STATUS check_cpu_state();

// Writes the second half of the table from the registers as they are now.
// For after ExitBootServices: calls no firmware service.
void record_cpu_state_after_exit();
