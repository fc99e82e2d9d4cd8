// A copy of the firmware's TPM event log, installed as a configuration table
// for the kernel, with the extent of the final events already logged.
#include "uefi/features/tpm_event_log.h"

#include "lib/string_routines.h"
#include "uefi/console/log.h"
#include "uefi/efi/memory.h"
#include "uefi/efi/tcg2.h"
#include "uefi/config_tables.h"
#include "uefi/mapped_extent.h"
#include "uefi/system_table.h"

namespace {

// Event records carry their fields at any byte address.
UINT16 read_le16(const UINT8 *p) { return static_cast<UINT16>(p[0] | p[1] << 8); }

UINT32 read_le32(const UINT8 *p) {
  return static_cast<UINT32>(p[0]) | static_cast<UINT32>(p[1]) << 8 |
         static_cast<UINT32>(p[2]) << 16 | static_cast<UINT32>(p[3]) << 24;
}

// Only for addresses below 4 GiB, where a 32-bit pointer reaches.
const UINT8 *at_address(EFI_PHYSICAL_ADDRESS address) {
  return reinterpret_cast<const UINT8 *>(static_cast<UINTN>(address));
}

constexpr char SPEC_ID_SIGNATURE[TCG_SPEC_ID_SIGNATURE_SIZE] = "Spec ID Event03";

// The first event of a crypto-agile log: PCR 0, EV_NO_ACTION, a zero
// digest and the Spec ID signature, with its algorithm count and digest
// size list inside the event's own data, which lies inside `room`.
bool is_spec_id_event(const UINT8 *header, UINT32 room) {
  if (room < TCG_PCR_EVENT_EVENT) return false;
  const UINT32 data_size = read_le32(header + TCG_PCR_EVENT_EVENT_SIZE);
  if (data_size > room - TCG_PCR_EVENT_EVENT || data_size < TCG_SPEC_ID_DIGEST_SIZES) {
    return false;
  }
  if (read_le32(header + TCG_PCR_EVENT_PCR_INDEX) != 0 ||
      read_le32(header + TCG_PCR_EVENT_EVENT_TYPE) != EV_NO_ACTION) {
    return false;
  }
  for (UINT32 i = 0; i < TCG_PCR_EVENT_DIGEST_SIZE; ++i) {
    if (header[TCG_PCR_EVENT_DIGEST + i] != 0) {
      return false;
    }
  }
  const UINT8 *spec_id = header + TCG_PCR_EVENT_EVENT;
  const UINT32 algorithms = read_le32(spec_id + TCG_SPEC_ID_NUMBER_OF_ALGORITHMS);
  return algorithms <= (data_size - TCG_SPEC_ID_DIGEST_SIZES) / TCG_SPEC_ID_DIGEST_SIZE_ENTRY &&
         memcmp(spec_id, SPEC_ID_SIGNATURE, TCG_SPEC_ID_SIGNATURE_SIZE) == 0;
}

// Digest size of `algorithm` by the header's list; false when it is not listed.
bool listed_digest_size(const UINT8 *spec_id, UINT32 algorithms, UINT16 algorithm,
                        UINT16 *size) {
  const UINT8 *entry = spec_id + TCG_SPEC_ID_DIGEST_SIZES;
  for (UINT32 i = 0; i < algorithms; ++i, entry += TCG_SPEC_ID_DIGEST_SIZE_ENTRY) {
    if (read_le16(entry) == algorithm) {
      *size = read_le16(entry + 2);
      return true;
    }
  }
  return false;
}

// Bytes of the log up to and including its last event, within the `room`
// bytes of memory from its start; a last event that does not fit there is
// left out, and a last entry outside it leaves nothing.
UINT32 event_log_size(EFI_TCG2_EVENT_LOG_FORMAT format, EFI_PHYSICAL_ADDRESS location,
                      EFI_PHYSICAL_ADDRESS last, UINT32 room) {
  if (last == 0) {
    return 0;
  }
  const UINT32 before_last = static_cast<UINT32>(last) - static_cast<UINT32>(location);
  if (before_last > room) {
    return 0;
  }
  const UINT32 last_room = room - before_last;
  if (format == EFI_TCG2_EVENT_LOG_FORMAT_TCG_1_2) {
    if (last_room < TCG_PCR_EVENT_EVENT) {
      return before_last;
    }
    const UINT32 data_size = read_le32(at_address(last) + TCG_PCR_EVENT_EVENT_SIZE);
    return data_size > last_room - TCG_PCR_EVENT_EVENT
               ? before_last
               : before_last + TCG_PCR_EVENT_EVENT + data_size;
  }
  return before_last + tcg2_event_size(at_address(last), last_room, at_address(location), room);
}

// Bytes taken by the events that the firmware's final-events table held,
// read no further than the memory that holds the table.
UINT32 final_events_size(const UINT8 *header, UINT32 header_room) {
  const UINT8 *table =
      static_cast<const UINT8 *>(find_config_table(EFI_TCG2_FINAL_EVENTS_TABLE_GUID));
  if (table == nullptr) {
    return 0;
  }
  const UINT32 room = mapped_bytes_from(reinterpret_cast<UINTN>(table));
  if (room < TCG2_FINAL_EVENTS_FIRST_EVENT) {
    return 0;
  }
  const UINT8 *number = table + TCG2_FINAL_EVENTS_NUMBER_OF_EVENTS;
  if (read_le32(number) == 0 && read_le32(number + 4) == 0) {
    return 0;
  }
  const INT32 count = static_cast<INT32>(read_le32(number));
  const UINT32 events_room = room - TCG2_FINAL_EVENTS_FIRST_EVENT;
  UINT32 sum = 0;
  for (INT32 i = 0; i < count; ++i) {
    const UINT32 size = tcg2_event_size(table + TCG2_FINAL_EVENTS_FIRST_EVENT + sum,
                                        events_room - sum, header, header_room);
    if (size == 0) {
      break;
    }
    sum += size;
  }
  return sum;
}

}  // namespace

UINT32 tcg2_event_size(const UINT8 *event, UINT32 room, const UINT8 *header, UINT32 header_room) {
  if (!is_spec_id_event(header, header_room) || room < TCG_PCR_EVENT2_DIGESTS) {
    return 0;
  }
  const UINT8 *spec_id = header + TCG_PCR_EVENT_EVENT;
  const UINT32 algorithms = read_le32(spec_id + TCG_SPEC_ID_NUMBER_OF_ALGORITHMS);
  const UINT32 digests = read_le32(event + TCG_PCR_EVENT2_DIGEST_COUNT);
  if (algorithms == 0 || digests != algorithms) {
    return 0;
  }
  // `at` never passes `room`, so no step below can wrap.
  UINT32 at = TCG_PCR_EVENT2_DIGESTS;
  for (UINT32 i = 0; i < digests; ++i) {
    UINT16 digest_size;
    if (room - at < 2 || !listed_digest_size(spec_id, algorithms, read_le16(event + at),
                                              &digest_size)) {
      return 0;
    }
    at += 2;
    if (digest_size > room - at) {
      return 0;
    }
    at += digest_size;
  }
  if (room - at < 4) {
    return 0;
  }
  const UINT32 data_size = read_le32(event + at);
  at += 4;
  if (data_size > room - at ||
      (read_le32(event + TCG_PCR_EVENT2_EVENT_TYPE) == 0 && data_size == 0)) {
    return 0;
  }
  return at + data_size;
}

void install_tpm_event_log() {
  EFI_BOOT_SERVICES *boot = system_table->BootServices;
  EFI_TCG2_PROTOCOL *tcg2 = nullptr;
  if (boot->LocateProtocol(&EFI_TCG2_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID **>(&tcg2)) !=
      EFI_SUCCESS) {
    return;
  }
  EFI_PHYSICAL_ADDRESS location = 0;
  EFI_PHYSICAL_ADDRESS last = 0;
  BOOLEAN truncated = EFI_FALSE;
  EFI_TCG2_EVENT_LOG_FORMAT format = EFI_TCG2_EVENT_LOG_FORMAT_TCG_2;
  EFI_STATUS status = tcg2->GetEventLog(tcg2, format, &location, &last, &truncated);
  if (status != EFI_SUCCESS || location == 0) {
    format = EFI_TCG2_EVENT_LOG_FORMAT_TCG_1_2;
    status = tcg2->GetEventLog(tcg2, format, &location, &last, &truncated);
    if (status != EFI_SUCCESS || location == 0) {
      return;
    }
  }

  // A log that no 32-bit pointer reaches is not copied: its low 32 bits
  // would name other memory.
  if (location >= FOUR_GIB || last >= FOUR_GIB) {
    log_print(LOG_INFO "TPM event log at 0x%llx, last event at 0x%llx, is beyond 4 GiB: not copied\n",
              static_cast<unsigned long long>(location), static_cast<unsigned long long>(last));
    return;
  }
  // The firmware states the sizes of its events itself; the memory that
  // holds its log bounds every read.
  const UINT32 log_room = mapped_bytes_from(location);
  const UINT32 log_size = event_log_size(format, location, last, log_room);
  UINT8 *table = nullptr;
  // A log size that leaves no room for the table's own fields cannot be
  // allocated either.
  if (log_size > 0xffffffffu - TPM_LOG_TABLE_OVERHEAD ||
      boot->AllocatePool(EfiLoaderData, TPM_LOG_TABLE_OVERHEAD + log_size,
                         reinterpret_cast<VOID **>(&table)) != EFI_SUCCESS) {
    log_print(LOG_ERROR "ERROR: Unable to allocate memory for event log\n");
    return;
  }
  const UINT32 final_size =
      format == EFI_TCG2_EVENT_LOG_FORMAT_TCG_2 ? final_events_size(at_address(location), log_room)
                                                : 0;

  memset(table, 0, TPM_LOG_TABLE_OVERHEAD + log_size);
  *reinterpret_cast<UINT32 *>(table + TPM_LOG_TABLE_LOG_SIZE) = log_size;
  *reinterpret_cast<UINT32 *>(table + TPM_LOG_TABLE_FINAL_EVENTS_SIZE) = final_size;
  table[TPM_LOG_TABLE_FORMAT] = static_cast<UINT8>(format);
  memcpy(table + TPM_LOG_TABLE_LOG, at_address(location), log_size);
  if (boot->InstallConfigurationTable(&VELTO_EFI_TPM_EVENT_LOG_GUID, table) != EFI_SUCCESS) {
    boot->FreePool(table);
  }
}
