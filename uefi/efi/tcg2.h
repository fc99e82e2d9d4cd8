// The TCG2 protocol that UEFI firmware offers for a TPM 2,
// the final-events table that the firmware keeps beside it, and the event
// records of its logs.
#pragma once

#include "uefi/efi/types.h"

constexpr EFI_GUID EFI_TCG2_PROTOCOL_GUID = {
    0x607f766c, 0x7455, 0x42be, {0x93, 0x0b, 0xe4, 0xd7, 0x6d, 0xb2, 0x72, 0x0f}};

constexpr EFI_GUID EFI_TCG2_FINAL_EVENTS_TABLE_GUID = {
    0x1e2ed096, 0x30e2, 0x4254, {0xbd, 0x89, 0x86, 0x3b, 0xbe, 0xf8, 0x23, 0x25}};

typedef UINT32 EFI_TCG2_EVENT_LOG_FORMAT;
constexpr EFI_TCG2_EVENT_LOG_FORMAT EFI_TCG2_EVENT_LOG_FORMAT_TCG_1_2 = 1;
constexpr EFI_TCG2_EVENT_LOG_FORMAT EFI_TCG2_EVENT_LOG_FORMAT_TCG_2 = 2;

struct EFI_TCG2_PROTOCOL {
  VOID *GetCapability;
  EFI_STATUS(EFIAPI *GetEventLog)(EFI_TCG2_PROTOCOL *This,
                                  EFI_TCG2_EVENT_LOG_FORMAT EventLogFormat,
                                  EFI_PHYSICAL_ADDRESS *EventLogLocation,
                                  EFI_PHYSICAL_ADDRESS *EventLogLastEntry,
                                  BOOLEAN *EventLogTruncated);
  VOID *HashLogExtendEvent;
  VOID *SubmitCommand;
  VOID *GetActivePcrBanks;
  VOID *SetActivePcrBanks;
  VOID *GetResultOfSetActivePcrBanks;
};

// Event records are byte streams without alignment; these are the byte
// offsets of the fields that the boot program reads.

// TCG_PCR_EVENT: the TCG 1.2 event, also the first event of a TCG 2 log.
constexpr UINT32 TCG_PCR_EVENT_PCR_INDEX = 0;
constexpr UINT32 TCG_PCR_EVENT_EVENT_TYPE = 4;
constexpr UINT32 TCG_PCR_EVENT_DIGEST = 8;
constexpr UINT32 TCG_PCR_EVENT_DIGEST_SIZE = 20;
constexpr UINT32 TCG_PCR_EVENT_EVENT_SIZE = 28;
constexpr UINT32 TCG_PCR_EVENT_EVENT = 32;

// TCG_EfiSpecIDEventStruct, the event data of a TCG 2 log's first event.
constexpr UINT32 TCG_SPEC_ID_SIGNATURE_SIZE = 16;
constexpr UINT32 TCG_SPEC_ID_NUMBER_OF_ALGORITHMS = 24;
constexpr UINT32 TCG_SPEC_ID_DIGEST_SIZES = 28;
constexpr UINT32 TCG_SPEC_ID_DIGEST_SIZE_ENTRY = 4;  // algorithmId u16, digestSize u16

// TCG_PCR_EVENT2: a crypto-agile event of a TCG 2 log.
constexpr UINT32 TCG_PCR_EVENT2_EVENT_TYPE = 4;
constexpr UINT32 TCG_PCR_EVENT2_DIGEST_COUNT = 8;
constexpr UINT32 TCG_PCR_EVENT2_DIGESTS = 12;

constexpr UINT32 EV_NO_ACTION = 3;

// EFI_TCG2_FINAL_EVENTS_TABLE: Version u64, NumberOfEvents u64, events.
constexpr UINT32 TCG2_FINAL_EVENTS_NUMBER_OF_EVENTS = 8;
constexpr UINT32 TCG2_FINAL_EVENTS_FIRST_EVENT = 16;
