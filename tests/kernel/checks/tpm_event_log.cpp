// The TPM event-log table of a UEFI boot: its three header fields, the
// first event (a crypto-agile log begins with a Spec ID event, whose
// digest list the check reports), and a walk of a crypto-agile log over
// every later event by that list, so that the host sees whether the copy
// ends exactly behind its last event. Nothing is added when the boot has
// no such table.
#include "tests/kernel/checks/kernel_check.h"
#include "tests/kernel/little_endian.h"
#include "tests/kernel/uefi_tables.h"

namespace {

constexpr UefiGuid TPM_EVENT_LOG_TABLE = {
    0xb7799cb0, 0xeca2, 0x4943, {0x96, 0x67, 0x1f, 0xae, 0x07, 0xb7, 0x47, 0xfa}};
constexpr uint32_t TABLE_LOG_SIZE = 0, TABLE_FINAL_EVENTS_SIZE = 4, TABLE_FORMAT = 8,
                   TABLE_LOG = 9;
constexpr uint32_t FORMAT_TCG_2 = 2;
// TCG_PCR_EVENT, the first event of every log.
constexpr uint32_t EVENT_PCR = 0, EVENT_TYPE = 4, EVENT_DIGEST = 8, EVENT_DIGEST_SIZE = 20,
                   EVENT_DATA_SIZE = 28, EVENT_DATA = 32;
constexpr uint32_t EV_NO_ACTION = 3;
// TCG_EfiSpecIDEventStruct, the first event's data in a crypto-agile log.
constexpr uint32_t SPEC_ID_ALGORITHMS = 24, SPEC_ID_DIGEST_SIZES = 28;
constexpr uint32_t MAX_ALGORITHMS = 8;

uint16_t read_le16(const uint8_t *bytes) { return uint16_t(bytes[0] | bytes[1] << 8); }

struct DigestList {
  uint32_t count = 0;
  uint16_t algorithm[MAX_ALGORITHMS];
  uint16_t size[MAX_ALGORITHMS];
};

bool is_spec_id_event(const uint8_t *event, uint32_t log_size) {
  if (log_size < EVENT_DATA + SPEC_ID_DIGEST_SIZES) return false;
  if (read_le32(event + EVENT_PCR) != 0 || read_le32(event + EVENT_TYPE) != EV_NO_ACTION)
    return false;
  for (uint32_t i = 0; i < EVENT_DIGEST_SIZE; ++i)
    if (event[EVENT_DIGEST + i] != 0) return false;
  return bytes_equal(event + EVENT_DATA, "Spec ID Event03", 16);
}

// The digest list of the Spec ID event, when the first event lies inside
// the log, holds the list and the list fits the check's room.
bool read_digest_list(const uint8_t *header, uint32_t log_size, DigestList *list) {
  const uint8_t *spec_id = header + EVENT_DATA;
  const uint32_t count = read_le32(spec_id + SPEC_ID_ALGORITHMS);
  const uint32_t data_size = read_le32(header + EVENT_DATA_SIZE);
  if (count == 0 || count > MAX_ALGORITHMS || data_size > log_size - EVENT_DATA ||
      SPEC_ID_DIGEST_SIZES + 4 * count > data_size)
    return false;
  list->count = count;
  for (uint32_t i = 0; i < count; ++i) {
    list->algorithm[i] = read_le16(spec_id + SPEC_ID_DIGEST_SIZES + 4 * i);
    list->size[i] = read_le16(spec_id + SPEC_ID_DIGEST_SIZES + 4 * i + 2);
  }
  return true;
}

// Size of the TCG_PCR_EVENT2 at `offset`, 0 when it does not fit in the log
// or names an algorithm that the list lacks.
uint32_t event2_size(const uint8_t *log, uint32_t offset, uint32_t log_size,
                     const DigestList &list) {
  uint32_t at = offset + 8;
  if (at + 4 > log_size) return 0;
  const uint32_t digests = read_le32(log + at);
  at += 4;
  if (digests > MAX_ALGORITHMS) return 0;
  for (uint32_t d = 0; d < digests; ++d) {
    if (at + 2 > log_size) return 0;
    const uint16_t algorithm = read_le16(log + at);
    uint32_t i = 0;
    while (i < list.count && list.algorithm[i] != algorithm) ++i;
    if (i == list.count) return 0;
    at += 2 + list.size[i];
  }
  if (at + 4 > log_size) return 0;
  const uint32_t data_size = read_le32(log + at);
  if (data_size > log_size - at - 4) return 0;
  return at + 4 + data_size - offset;
}

}  // namespace

void check_tpm_event_log(ReportLine &report, const EntryState &state) {
  const uint8_t *table = uefi_config_table(DeviceTree(state.r2), TPM_EVENT_LOG_TABLE);
  if (table == nullptr) return;
  const uint32_t log_size = read_le32(table + TABLE_LOG_SIZE);
  report.add_hex("tpm_log_size", log_size);
  report.add_hex("tpm_final_events_size", read_le32(table + TABLE_FINAL_EVENTS_SIZE));
  report.add_hex("tpm_log_format", table[TABLE_FORMAT]);
  const uint8_t *log = table + TABLE_LOG;
  if (log_size < EVENT_DATA) return;
  const uint32_t first[3] = {read_le32(log + EVENT_PCR), read_le32(log + EVENT_TYPE),
                             read_le32(log + EVENT_DATA_SIZE)};
  report.add_hex_list("tpm_first_event", first, 3);
  const bool spec_id = is_spec_id_event(log, log_size);
  report.add_text("tpm_spec_id_event", spec_id ? "yes" : "no");

  DigestList list;
  if (table[TABLE_FORMAT] != FORMAT_TCG_2 || !spec_id || !read_digest_list(log, log_size, &list))
    return;
  uint32_t digests[MAX_ALGORITHMS];
  for (uint32_t i = 0; i < list.count; ++i)
    digests[i] = uint32_t{list.algorithm[i]} << 16 | list.size[i];
  report.add_hex_list("tpm_digests", digests, list.count);
  uint32_t offset = EVENT_DATA + read_le32(log + EVENT_DATA_SIZE), events = 1;
  while (offset < log_size) {
    const uint32_t size = event2_size(log, offset, log_size, list);
    if (size == 0) break;
    offset += size;
    ++events;
  }
  report.add_hex("tpm_events", events);
  report.add_hex("tpm_walk_end", offset);
}
