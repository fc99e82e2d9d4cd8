// A copy of the firmware's TPM event log for the kernel, which can no longer
// ask EFI_TCG2_PROTOCOL once boot services are gone.
#pragma once

#include "uefi/efi/types.h"

constexpr EFI_GUID VELTO_EFI_TPM_EVENT_LOG_GUID = {
    0xb7799cb0, 0xeca2, 0x4943, {0x96, 0x67, 0x1f, 0xae, 0x07, 0xb7, 0x47, 0xfa}};

// TpmEventLogTable: log_size u32, final_events_size u32, log_format u8, then
// the log; 12 + log_size bytes in all.
constexpr UINT32 TPM_LOG_TABLE_LOG_SIZE = 0;
constexpr UINT32 TPM_LOG_TABLE_FINAL_EVENTS_SIZE = 4;
constexpr UINT32 TPM_LOG_TABLE_FORMAT = 8;
constexpr UINT32 TPM_LOG_TABLE_LOG = 9;
constexpr UINT32 TPM_LOG_TABLE_OVERHEAD = 12;

// Installs the copy when the firmware has a TPM and a log below 4 GiB; a
// failed allocation is reported as an error, a log beyond 4 GiB (not
// copied) as information.
void install_tpm_event_log();

// Size in bytes of the TCG_PCR_EVENT2 at `event` under the Spec ID header
// event `header` of its log; 0 when it cannot be sized. Nothing is read
// beyond the `room` bytes from `event` nor the `header_room` bytes from
// `header`: an event that does not fit there cannot be sized.
UINT32 tcg2_event_size(const UINT8 *event, UINT32 room, const UINT8 *header, UINT32 header_room);
