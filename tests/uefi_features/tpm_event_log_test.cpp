// The TPM event-log table: sizing of crypto-agile events under their log's
// Spec ID header, the copy of TCG 1.2 and TCG 2 logs, the final events
// already logged, and logs whose header or last event cannot be read.
#include <gtest/gtest.h>

#include <string.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "tests/efi_double/firmware_fixture.h"
#include "tests/efi_double/handle_database_double.h"
#include "tests/efi_double/tcg2_double.h"
#include "uefi/efi/tcg2.h"
#include "uefi/features/tpm_event_log.h"

namespace {

using efi_double::FirmwareTest;
using Bytes = std::vector<UINT8>;

constexpr UINT16 SHA1 = 0x0004, SHA256 = 0x000b, SM3 = 0x0012;
constexpr UINT32 FORMAT_1_2 = EFI_TCG2_EVENT_LOG_FORMAT_TCG_1_2;
constexpr UINT32 FORMAT_2 = EFI_TCG2_EVENT_LOG_FORMAT_TCG_2;
const char *const NO_MEMORY = "EFI stub: ERROR: Unable to allocate memory for event log\r\n";

struct Algorithm {
  UINT16 id;
  UINT16 digest_size;
};
const std::vector<Algorithm> SHA256_ONLY = {{SHA256, 32}};
const std::vector<Algorithm> SHA1_AND_SHA256 = {{SHA1, 20}, {SHA256, 32}};

void put16(Bytes &b, UINT16 v) {
  b.push_back(static_cast<UINT8>(v));
  b.push_back(static_cast<UINT8>(v >> 8));
}
void put32(Bytes &b, UINT32 v) {
  put16(b, static_cast<UINT16>(v));
  put16(b, static_cast<UINT16>(v >> 16));
}
void put64(Bytes &b, UINT64 v) {
  put32(b, static_cast<UINT32>(v));
  put32(b, static_cast<UINT32>(v >> 32));
}
void append(Bytes &to, const Bytes &from) { to.insert(to.end(), from.begin(), from.end()); }

// A TCG_PCR_EVENT: the TCG 1.2 event, with a SHA-1 digest.
Bytes tcg_pcr_event(UINT32 pcr, UINT32 type, const Bytes &data, UINT8 digest_byte = 0x11) {
  Bytes b;
  put32(b, pcr);
  put32(b, type);
  b.insert(b.end(), 20, digest_byte);
  put32(b, static_cast<UINT32>(data.size()));
  append(b, data);
  return b;
}

// The Spec ID event that starts a TCG 2 log, listing `algorithms`.
Bytes spec_id_header(const std::vector<Algorithm> &algorithms,
                     const char *signature = "Spec ID Event03", UINT32 pcr = 0,
                     UINT32 type = EV_NO_ACTION) {
  Bytes data(signature, signature + 16);
  put32(data, 0);                                    // platformClass
  data.insert(data.end(), {0, 2, 0, 2});             // version minor 0, major 2, errata 0, uintnSize 2
  put32(data, static_cast<UINT32>(algorithms.size()));
  for (const Algorithm &a : algorithms) {
    put16(data, a.id);
    put16(data, a.digest_size);
  }
  data.push_back(0);  // vendorInfoSize
  return tcg_pcr_event(pcr, type, data, 0);
}

// A TCG_PCR_EVENT2 with one digest per algorithm and `data_size` bytes.
Bytes tcg_pcr_event2(UINT32 type, const std::vector<Algorithm> &digests, UINT32 data_size) {
  Bytes b;
  put32(b, 7);  // PCRIndex
  put32(b, type);
  put32(b, static_cast<UINT32>(digests.size()));
  for (const Algorithm &d : digests) {
    put16(b, d.id);
    b.insert(b.end(), d.digest_size, static_cast<UINT8>(d.id));
  }
  put32(b, data_size);
  b.insert(b.end(), data_size, 0xd0);
  return b;
}

constexpr UINT32 EV_POST_CODE = 1, EV_SEPARATOR = 4;

// Firmware records with one word overwritten, or cut short.
Bytes with_word(Bytes b, size_t offset, UINT32 value) {
  for (int i = 0; i < 4; ++i) b.at(offset + i) = static_cast<UINT8>(value >> (8 * i));
  return b;
}
Bytes cut(const Bytes &b, size_t size) { return Bytes(b.begin(), b.begin() + size); }

// Offsets of the fields that malformed records overwrite.
constexpr size_t HEADER_EVENT_SIZE = 28, HEADER_ALGORITHM_COUNT = 32 + 24, DIGEST_COUNT = 8;
// EventSize of a TCG_PCR_EVENT2 with a SHA-1 and a SHA-256 digest.
constexpr size_t TWO_DIGEST_EVENT_SIZE = 12 + 22 + 34;
constexpr UINT32 HUGE_COUNT = 0x40000000;

// Bytes laid out one past a 4-byte boundary, so that every field of the
// records sits at an odd address, and ending where their allocation ends,
// so that a read past them is caught.
class OddBuffer {
 public:
  explicit OddBuffer(const Bytes &bytes) : storage_(bytes.size() + 1) {
    memcpy(data(), bytes.data(), bytes.size());
  }
  // The allocator aligns to at least 4 bytes.
  UINT8 *data() { return storage_.data() + 1; }
  UINT32 size() const { return static_cast<UINT32>(storage_.size() - 1); }

 private:
  Bytes storage_;
};

UINT32 event_size(const Bytes &event, const Bytes &header) {
  OddBuffer e(event), h(header);
  return tcg2_event_size(e.data(), e.size(), h.data(), h.size());
}

TEST(Tcg2EventSize, WorkedSizes) {
  EXPECT_EQ(event_size(tcg_pcr_event2(EV_POST_CODE, SHA256_ONLY, 10), spec_id_header(SHA256_ONLY)),
            60u);
  const Bytes two = spec_id_header(SHA1_AND_SHA256);
  EXPECT_EQ(event_size(tcg_pcr_event2(EV_POST_CODE, SHA1_AND_SHA256, 10), two), 82u);
  EXPECT_EQ(event_size(tcg_pcr_event2(EV_SEPARATOR, SHA1_AND_SHA256, 0), two), 72u);
  EXPECT_EQ(event_size(tcg_pcr_event2(EV_POST_CODE, SHA1_AND_SHA256, 20), two), 92u);
  // Digests are sized by their algorithm, in whatever order they come.
  EXPECT_EQ(event_size(tcg_pcr_event2(EV_POST_CODE, {{SHA256, 32}, {SHA1, 20}}, 10), two), 82u);
  // Type 0 alone, or an empty event alone, still counts.
  EXPECT_EQ(event_size(tcg_pcr_event2(0, SHA256_ONLY, 5), spec_id_header(SHA256_ONLY)), 55u);
  // The first listing of an algorithm gives its size.
  EXPECT_EQ(event_size(tcg_pcr_event2(EV_POST_CODE, {{SHA256, 32}, {SHA256, 32}}, 10),
                       spec_id_header({{SHA256, 32}, {SHA256, 48}})),
            12u + 34 + 34 + 4 + 10);
}

struct UnsizableCase {
  const char *name;
  Bytes event;
  Bytes header;
};

class Tcg2EventSizeUnsizable : public ::testing::TestWithParam<UnsizableCase> {};

TEST_P(Tcg2EventSizeUnsizable, IsZero) {
  EXPECT_EQ(event_size(GetParam().event, GetParam().header), 0u);
}

Bytes header_with_digest_byte() {
  Bytes header = spec_id_header(SHA256_ONLY);
  header[8 + 19] = 1;
  return header;
}

Bytes header_without_nul() {
  Bytes header = spec_id_header(SHA256_ONLY);
  header[32 + 15] = ' ';
  return header;
}

const Bytes EVENT = tcg_pcr_event2(EV_POST_CODE, SHA256_ONLY, 10);

INSTANTIATE_TEST_SUITE_P(
    Cases, Tcg2EventSizeUnsizable,
    ::testing::Values(
        UnsizableCase{"signature_one_character_off", EVENT,
                      spec_id_header(SHA256_ONLY, "Spec ID Event02")},
        UnsizableCase{"signature_without_nul", EVENT, header_without_nul()},
        UnsizableCase{"header_pcr_1", EVENT, spec_id_header(SHA256_ONLY, "Spec ID Event03", 1)},
        UnsizableCase{"header_type_not_no_action", EVENT,
                      spec_id_header(SHA256_ONLY, "Spec ID Event03", 0, EV_SEPARATOR)},
        UnsizableCase{"header_digest_not_zero", EVENT, header_with_digest_byte()},
        UnsizableCase{"header_lists_no_algorithm", tcg_pcr_event2(EV_POST_CODE, {}, 10),
                      spec_id_header({})},
        UnsizableCase{"one_digest_fewer", tcg_pcr_event2(EV_POST_CODE, SHA256_ONLY, 10),
                      spec_id_header(SHA1_AND_SHA256)},
        UnsizableCase{"one_digest_more", tcg_pcr_event2(EV_POST_CODE, SHA1_AND_SHA256, 10),
                      spec_id_header(SHA256_ONLY)},
        UnsizableCase{"algorithm_not_listed", tcg_pcr_event2(EV_POST_CODE, {{SM3, 32}}, 10),
                      spec_id_header(SHA256_ONLY)},
        UnsizableCase{"type_0_and_empty", tcg_pcr_event2(0, SHA256_ONLY, 0),
                      spec_id_header(SHA256_ONLY)},
        // Records whose stated sizes run past the bytes that hold them.
        UnsizableCase{"counts_beyond_the_header", with_word(EVENT, DIGEST_COUNT, HUGE_COUNT),
                      with_word(spec_id_header(SHA256_ONLY), HEADER_ALGORITHM_COUNT, HUGE_COUNT)},
        UnsizableCase{"header_data_past_its_bytes", EVENT,
                      with_word(spec_id_header(SHA256_ONLY), HEADER_EVENT_SIZE, 0x1000)},
        UnsizableCase{"header_data_without_its_digest_list", EVENT,
                      with_word(spec_id_header(SHA256_ONLY), HEADER_EVENT_SIZE, 28)},
        UnsizableCase{"event_cut_in_its_digest_count", cut(EVENT, 11), spec_id_header(SHA256_ONLY)},
        UnsizableCase{"event_cut_in_its_digest", cut(EVENT, 12 + 2 + 31),
                      spec_id_header(SHA256_ONLY)},
        UnsizableCase{"event_cut_in_its_data_size", cut(EVENT, 12 + 34 + 3),
                      spec_id_header(SHA256_ONLY)},
        UnsizableCase{"event_data_one_byte_short", cut(EVENT, EVENT.size() - 1),
                      spec_id_header(SHA256_ONLY)}),
    [](const ::testing::TestParamInfo<UnsizableCase> &info) { return std::string(info.param.name); });

// Bytes at the very end of a page-aligned allocation of whole pages, as
// firmware memory that one descriptor of its memory map describes: the
// memory that holds them ends where they end, so that a read past them is
// caught.
class MappedBytes {
 public:
  explicit MappedBytes(const Bytes &bytes)
      : size_(bytes.size()),
        pages_(bytes.size() / EFI_PAGE_SIZE + 1),
        storage_(static_cast<UINT8 *>(aligned_alloc(EFI_PAGE_SIZE, pages_ * EFI_PAGE_SIZE))) {
    memcpy(data(), bytes.data(), size_);
  }
  ~MappedBytes() { free(storage_); }
  MappedBytes(const MappedBytes &) = delete;
  MappedBytes &operator=(const MappedBytes &) = delete;

  UINT8 *data() const { return storage_ + pages_ * EFI_PAGE_SIZE - size_; }
  void describe(efi_double::MemoryMapDouble &map) const {
    map.add(EfiBootServicesData, reinterpret_cast<uintptr_t>(storage_), pages_);
  }

 private:
  size_t size_;
  size_t pages_;
  UINT8 *storage_;
};

// A firmware log: events back to back, with the address of each event.
struct Log {
  explicit Log(const std::vector<Bytes> &events) : bytes(concatenated(events)), buffer(bytes) {
    UINT32 offset = 0;
    for (const Bytes &e : events) {
      starts.push_back(offset);
      offset += static_cast<UINT32>(e.size());
    }
  }
  static Bytes concatenated(const std::vector<Bytes> &events) {
    Bytes all;
    for (const Bytes &e : events) append(all, e);
    return all;
  }
  EFI_PHYSICAL_ADDRESS location() { return reinterpret_cast<uintptr_t>(buffer.data()); }
  EFI_PHYSICAL_ADDRESS event(size_t i) { return location() + starts.at(i); }
  EFI_PHYSICAL_ADDRESS last() { return event(starts.size() - 1); }

  Bytes bytes;
  MappedBytes buffer;
  std::vector<UINT32> starts;
};

// An EFI_TCG2_FINAL_EVENTS_TABLE with `number` in NumberOfEvents.
Bytes final_events_table(UINT64 number, const std::vector<Bytes> &events) {
  Bytes table;
  put64(table, 1);  // Version
  put64(table, number);
  for (const Bytes &e : events) append(table, e);
  return table;
}

class TpmEventLogTest : public FirmwareTest {
 protected:
  TpmEventLogTest() {
    EFI_HANDLE handle = handles.new_handle();
    handles.install(handle, EFI_TCG2_PROTOCOL_GUID, tcg2.protocol());
  }

  void offer(UINT32 format, Log &log) {
    tcg2.answers[format] = {EFI_SUCCESS, log.location(), log.last()};
    log.buffer.describe(firmware.memory_map);
  }
  void add_final_events(const Bytes &table) {
    final_events = std::make_unique<MappedBytes>(table);
    final_events->describe(firmware.memory_map);
    firmware.config_tables.add(EFI_TCG2_FINAL_EVENTS_TABLE_GUID, final_events->data());
  }

  const UINT8 *installed() const {
    return static_cast<const UINT8 *>(firmware.config_tables.find(VELTO_EFI_TPM_EVENT_LOG_GUID));
  }
  UINT32 word(UINT32 offset) const {
    UINT32 value;
    memcpy(&value, installed() + offset, 4);
    return value;
  }
  UINT32 log_size() const { return word(TPM_LOG_TABLE_LOG_SIZE); }
  UINT32 final_size() const { return word(TPM_LOG_TABLE_FINAL_EVENTS_SIZE); }
  UINT8 format() const { return installed()[TPM_LOG_TABLE_FORMAT]; }
  Bytes copied_log() const {
    return Bytes(installed() + TPM_LOG_TABLE_LOG, installed() + TPM_LOG_TABLE_LOG + log_size());
  }

  efi_double::HandleDatabaseDouble handles{firmware};
  efi_double::Tcg2Double tcg2{firmware};
  std::unique_ptr<MappedBytes> final_events;
};

TEST_F(TpmEventLogTest, ACryptoAgileLogIsCopiedWholeBehindItsHeader) {
  Log log({spec_id_header(SHA1_AND_SHA256), tcg_pcr_event2(EV_POST_CODE, SHA1_AND_SHA256, 10),
           tcg_pcr_event2(EV_SEPARATOR, SHA1_AND_SHA256, 4)});
  offer(FORMAT_2, log);
  install_tpm_event_log();

  ASSERT_NE(installed(), nullptr);
  EXPECT_EQ(log_size(), log.bytes.size());
  EXPECT_EQ(final_size(), 0u);
  EXPECT_EQ(format(), FORMAT_2);
  EXPECT_EQ(copied_log(), log.bytes);
  const UINT8 *table = installed();
  EXPECT_EQ(Bytes(table + 9 + log_size(), table + 12 + log_size()), Bytes(3, 0));
  EXPECT_EQ(firmware.pool.allocation(table).size, 12 + log.bytes.size());
  EXPECT_EQ(firmware.pool.allocation(table).type, EfiLoaderData);
  EXPECT_EQ(tcg2.requests(), std::vector<EFI_TCG2_EVENT_LOG_FORMAT>{FORMAT_2});
  EXPECT_EQ(firmware.console.utf8(), "");
}

TEST_F(TpmEventLogTest, ATcg12LogIsCopiedWithoutFinalEvents) {
  Log log({tcg_pcr_event(0, EV_POST_CODE, Bytes(10, 0x42)),
           tcg_pcr_event(4, EV_SEPARATOR, Bytes(7, 0x43))});
  offer(FORMAT_1_2, log);
  // Not looked up for this format, even when the firmware has one.
  add_final_events(final_events_table(1, {tcg_pcr_event2(EV_POST_CODE, SHA256_ONLY, 10)}));
  install_tpm_event_log();

  ASSERT_NE(installed(), nullptr);
  EXPECT_EQ(log_size(), 42u + 39u);
  EXPECT_EQ(copied_log(), log.bytes);
  EXPECT_EQ(final_size(), 0u);
  EXPECT_EQ(format(), FORMAT_1_2);
  EXPECT_EQ(tcg2.requests(), (std::vector<EFI_TCG2_EVENT_LOG_FORMAT>{FORMAT_2, FORMAT_1_2}));
}

TEST_F(TpmEventLogTest, ATcg2LogAtLocationZeroAsksForTcg12) {
  Log log({tcg_pcr_event(0, EV_POST_CODE, Bytes(10, 0x42))});
  tcg2.answers[FORMAT_2] = {EFI_SUCCESS, 0, 0};
  offer(FORMAT_1_2, log);
  install_tpm_event_log();
  ASSERT_NE(installed(), nullptr);
  EXPECT_EQ(format(), FORMAT_1_2);
  EXPECT_EQ(log_size(), 42u);
}

TEST_F(TpmEventLogTest, NoLogInEitherFormatInstallsNothing) {
  struct {
    const char *name;
    efi_double::Tcg2Double::Answer tcg_2, tcg_1_2;
  } cases[] = {{"both unsupported", {EFI_INVALID_PARAMETER, 0, 0}, {EFI_INVALID_PARAMETER, 0, 0}},
               {"both at location 0", {EFI_SUCCESS, 0, 0x100}, {EFI_SUCCESS, 0, 0x100}},
               {"failure then location 0", {EFI_DEVICE_ERROR, 0, 0}, {EFI_SUCCESS, 0, 0}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    tcg2.answers[FORMAT_2] = c.tcg_2;
    tcg2.answers[FORMAT_1_2] = c.tcg_1_2;
    install_tpm_event_log();
    EXPECT_EQ(installed(), nullptr);
  }
  EXPECT_TRUE(firmware.pool.requests().empty());
  EXPECT_TRUE(firmware.config_tables.installs().empty());
  EXPECT_EQ(firmware.console.utf8(), "");
}

TEST_F(TpmEventLogTest, NoTcg2ProtocolDoesNothing) {
  efi_double::HandleDatabaseDouble empty(firmware);
  install_tpm_event_log();
  EXPECT_TRUE(tcg2.requests().empty());
  EXPECT_TRUE(firmware.pool.requests().empty());
  EXPECT_TRUE(firmware.config_tables.installs().empty());
  EXPECT_EQ(firmware.console.utf8(), "");
}

TEST_F(TpmEventLogTest, ALastEntryOfZeroGivesAnEmptyLogWithItsFinalEvents) {
  Log log({spec_id_header(SHA1_AND_SHA256)});
  tcg2.answers[FORMAT_2] = {EFI_SUCCESS, log.location(), 0};
  log.buffer.describe(firmware.memory_map);
  add_final_events(final_events_table(1, {tcg_pcr_event2(EV_POST_CODE, SHA1_AND_SHA256, 10)}));
  install_tpm_event_log();
  ASSERT_NE(installed(), nullptr);
  EXPECT_EQ(log_size(), 0u);
  EXPECT_EQ(final_size(), 82u);
  EXPECT_EQ(firmware.pool.allocation(installed()).size, 12u);
  EXPECT_EQ(Bytes(installed() + 9, installed() + 12), Bytes(3, 0));
}

struct CutCase {
  const char *name;
  Bytes header;
  Bytes last_event;
  UINT32 final_events_size;  // of one sizable final event under this header
};

class TpmEventLogCutTest : public TpmEventLogTest, public ::testing::WithParamInterface<CutCase> {};

// The copy ends before an event that cannot be sized; the final events
// cannot be sized either when the header is at fault.
TEST_P(TpmEventLogCutTest, LeavesTheLastEventOut) {
  const CutCase &c = GetParam();
  Log log({c.header, tcg_pcr_event2(EV_POST_CODE, SHA1_AND_SHA256, 10), c.last_event});
  offer(FORMAT_2, log);
  add_final_events(final_events_table(1, {tcg_pcr_event2(EV_POST_CODE, SHA1_AND_SHA256, 10)}));
  install_tpm_event_log();
  ASSERT_NE(installed(), nullptr);
  EXPECT_EQ(log_size(), log.starts.back());
  EXPECT_EQ(copied_log(), Bytes(log.bytes.begin(), log.bytes.begin() + log.starts.back()));
  EXPECT_EQ(final_size(), c.final_events_size);
  EXPECT_EQ(firmware.console.utf8(), "");
}

const Bytes LAST = tcg_pcr_event2(EV_SEPARATOR, SHA1_AND_SHA256, 4);
// A final event that sizes to 82 bytes under a SHA-1 and SHA-256 header.
const Bytes FINAL_EVENT = tcg_pcr_event2(EV_POST_CODE, SHA1_AND_SHA256, 10);

INSTANTIATE_TEST_SUITE_P(
    Cases, TpmEventLogCutTest,
    ::testing::Values(
        CutCase{"signature_one_character_off", spec_id_header(SHA1_AND_SHA256, "Spec ID Event04"),
                LAST, 0},
        CutCase{"header_pcr_1", spec_id_header(SHA1_AND_SHA256, "Spec ID Event03", 1), LAST, 0},
        CutCase{"last_lists_an_unlisted_algorithm", spec_id_header(SHA1_AND_SHA256),
                tcg_pcr_event2(EV_SEPARATOR, {{SHA1, 20}, {SM3, 32}}, 4), 82},
        CutCase{"last_one_digest_fewer", spec_id_header(SHA1_AND_SHA256),
                tcg_pcr_event2(EV_SEPARATOR, {{SHA256, 32}}, 4), 82},
        CutCase{"last_type_0_and_empty", spec_id_header(SHA1_AND_SHA256),
                tcg_pcr_event2(0, SHA1_AND_SHA256, 0), 82}),
    [](const ::testing::TestParamInfo<CutCase> &info) { return std::string(info.param.name); });

// Logs whose last event claims more bytes than the memory that holds the
// log: the copy ends before that event, and nothing past the log is read.
struct MalformedLogCase {
  const char *name;
  UINT32 format;
  Bytes header;
  Bytes last_event;
  UINT32 final_events_size;
};

class TpmMalformedLogTest : public TpmEventLogTest,
                            public ::testing::WithParamInterface<MalformedLogCase> {};

TEST_P(TpmMalformedLogTest, LeavesTheLastEventOut) {
  const MalformedLogCase &c = GetParam();
  Log log({c.header, c.last_event});
  offer(c.format, log);
  add_final_events(final_events_table(1, {FINAL_EVENT}));
  install_tpm_event_log();
  ASSERT_NE(installed(), nullptr);
  EXPECT_EQ(format(), c.format);
  EXPECT_EQ(log_size(), log.starts.back());
  EXPECT_EQ(copied_log(), c.header);
  EXPECT_EQ(final_size(), c.final_events_size);
  EXPECT_EQ(firmware.console.utf8(), "");
}

constexpr UINT16 LONG_DIGEST = 0x7777;

INSTANTIATE_TEST_SUITE_P(
    Cases, TpmMalformedLogTest,
    ::testing::Values(
        MalformedLogCase{"event_size_past_the_log", FORMAT_2, spec_id_header(SHA1_AND_SHA256),
                         with_word(LAST, TWO_DIGEST_EVENT_SIZE, 1000), 82},
        MalformedLogCase{"tcg_1_2_event_size_past_the_log", FORMAT_1_2,
                         tcg_pcr_event(0, EV_POST_CODE, Bytes(10, 0x42)),
                         with_word(tcg_pcr_event(4, EV_SEPARATOR, Bytes(7, 0x43)), 28, 8), 0},
        MalformedLogCase{"digest_and_algorithm_counts_0x40000000", FORMAT_2,
                         with_word(spec_id_header(SHA1_AND_SHA256), HEADER_ALGORITHM_COUNT,
                                   HUGE_COUNT),
                         with_word(LAST, DIGEST_COUNT, HUGE_COUNT), 0},
        MalformedLogCase{"digest_past_the_log", FORMAT_2,
                         spec_id_header({{SHA1, 20}, {LONG_DIGEST, 0xffff}}),
                         tcg_pcr_event2(EV_SEPARATOR, {{SHA1, 20}, {LONG_DIGEST, 4}}, 4), 0}),
    [](const ::testing::TestParamInfo<MalformedLogCase> &info) {
      return std::string(info.param.name);
    });

// A last entry that lies beyond the memory holding the log leaves an empty
// copy.
TEST_F(TpmEventLogTest, ALastEntryPastTheLogCopiesNothing) {
  Log log({spec_id_header(SHA256_ONLY), tcg_pcr_event2(EV_POST_CODE, SHA256_ONLY, 10)});
  offer(FORMAT_2, log);
  tcg2.answers[FORMAT_2].last = log.location() + log.bytes.size() + 1;
  install_tpm_event_log();
  ASSERT_NE(installed(), nullptr);
  EXPECT_EQ(log_size(), 0u);
}

struct FinalEventsCase {
  const char *name;
  bool table;
  UINT64 number;
  std::vector<Bytes> events;
  UINT32 size;
};

class TpmFinalEventsTest : public TpmEventLogTest,
                           public ::testing::WithParamInterface<FinalEventsCase> {};

TEST_P(TpmFinalEventsTest, SumsTheEventsAlreadyLogged) {
  const FinalEventsCase &c = GetParam();
  Log log({spec_id_header(SHA1_AND_SHA256), tcg_pcr_event2(EV_POST_CODE, SHA1_AND_SHA256, 10)});
  offer(FORMAT_2, log);
  if (c.table) add_final_events(final_events_table(c.number, c.events));
  install_tpm_event_log();
  ASSERT_NE(installed(), nullptr);
  EXPECT_EQ(final_size(), c.size);
  EXPECT_EQ(log_size(), log.bytes.size());
}

const Bytes FINAL_10 = tcg_pcr_event2(EV_POST_CODE, SHA1_AND_SHA256, 10);
const Bytes FINAL_0 = tcg_pcr_event2(EV_SEPARATOR, SHA1_AND_SHA256, 0);
const Bytes FINAL_20 = tcg_pcr_event2(EV_POST_CODE, SHA1_AND_SHA256, 20);
const Bytes UNSIZABLE = tcg_pcr_event2(EV_POST_CODE, {{SM3, 32}, {SHA1, 20}}, 0);

INSTANTIATE_TEST_SUITE_P(
    Cases, TpmFinalEventsTest,
    ::testing::Values(
        FinalEventsCase{"three_events", true, 3, {FINAL_10, FINAL_0, FINAL_20}, 246},
        FinalEventsCase{"second_unsizable", true, 3, {FINAL_10, UNSIZABLE, FINAL_20}, 82},
        FinalEventsCase{"first_unsizable", true, 3, {UNSIZABLE, FINAL_10, FINAL_20}, 0},
        FinalEventsCase{"at_most_the_count", true, 2, {FINAL_10, FINAL_0, FINAL_20}, 154},
        FinalEventsCase{"no_table", false, 0, {}, 0},
        FinalEventsCase{"number_zero", true, 0, {FINAL_10}, 0},
        FinalEventsCase{"low_word_negative", true, 0x80000001u, {FINAL_10}, 0},
        FinalEventsCase{"low_word_zero_high_word_set", true, 0x100000000ull, {FINAL_10}, 0},
        FinalEventsCase{"high_word_ignored", true, 0x100000001ull, {FINAL_10, FINAL_0}, 82},
        // The table's memory ends behind its last event.
        FinalEventsCase{"more_counted_than_held", true, 5, {FINAL_10, FINAL_0}, 154},
        FinalEventsCase{"last_data_past_the_table", true, 2,
                        {FINAL_10, with_word(FINAL_20, TWO_DIGEST_EVENT_SIZE, 21)}, 82},
        FinalEventsCase{"no_room_for_the_first_event", true, 1, {}, 0}),
    [](const ::testing::TestParamInfo<FinalEventsCase> &info) {
      return std::string(info.param.name);
    });

// A log whose location or last entry does not fit 32 bits is not read: at
// its low 32 bits lies other memory (here the very log, so that a read
// there would copy it). The final-events table is not looked at either.
struct BeyondFourGibCase {
  const char *name;
  UINT32 format;
  UINT64 location_high, last_high;  // added to the log's real addresses
};

class TpmLogBeyondFourGibTest : public TpmEventLogTest,
                                public ::testing::WithParamInterface<BeyondFourGibCase> {};

TEST_P(TpmLogBeyondFourGibTest, IsNotCopied) {
  const BeyondFourGibCase &c = GetParam();
  Log log(c.format == FORMAT_2
              ? std::vector<Bytes>{spec_id_header(SHA1_AND_SHA256), FINAL_EVENT}
              : std::vector<Bytes>{tcg_pcr_event(0, EV_POST_CODE, Bytes(10, 0x42))});
  offer(c.format, log);
  add_final_events(final_events_table(1, {FINAL_EVENT}));
  const EFI_PHYSICAL_ADDRESS location = log.location() + c.location_high;
  const EFI_PHYSICAL_ADDRESS last = log.last() + c.last_high;
  tcg2.answers[c.format] = {EFI_SUCCESS, location, last};
  install_tpm_event_log();

  EXPECT_EQ(installed(), nullptr);
  EXPECT_TRUE(firmware.config_tables.installs().empty());
  EXPECT_EQ(firmware.pool.live_count(), 0u);
  char message[160];
  snprintf(message, sizeof message,
           "EFI stub: TPM event log at 0x%llx, last event at 0x%llx, is beyond 4 GiB: not copied\r\n",
           static_cast<unsigned long long>(location), static_cast<unsigned long long>(last));
  EXPECT_EQ(firmware.console.utf8(), message);
}

constexpr UINT64 FOUR_GIB_OFFSET = 0x100000000ull;

INSTANTIATE_TEST_SUITE_P(
    Cases, TpmLogBeyondFourGibTest,
    ::testing::Values(
        BeyondFourGibCase{"tcg_2_log_at_4_gib", FORMAT_2, FOUR_GIB_OFFSET, FOUR_GIB_OFFSET},
        BeyondFourGibCase{"tcg_1_2_log_at_8_gib", FORMAT_1_2, 2 * FOUR_GIB_OFFSET,
                          2 * FOUR_GIB_OFFSET},
        BeyondFourGibCase{"last_entry_at_4_gib", FORMAT_2, 0, FOUR_GIB_OFFSET},
        BeyondFourGibCase{"tcg_1_2_last_entry_at_4_gib", FORMAT_1_2, 0, FOUR_GIB_OFFSET},
        BeyondFourGibCase{"top_word_set", FORMAT_2, 0xffffffff00000000ull,
                          0xffffffff00000000ull}),
    [](const ::testing::TestParamInfo<BeyondFourGibCase> &info) {
      return std::string(info.param.name);
    });

// Descriptors of 48 bytes and a map size 40 bytes short of the last one:
// the memory that only that partial descriptor describes is not in the
// firmware's map, so nothing there is read, while what is described whole
// still is.
class TpmPartialDescriptorTest : public TpmEventLogTest {
 protected:
  TpmPartialDescriptorTest() {
    firmware.memory_map.descriptor_size = 48;
    firmware.memory_map.map_size_short_by = 40;
  }
  Log log{{spec_id_header(SHA1_AND_SHA256), tcg_pcr_event2(EV_POST_CODE, SHA1_AND_SHA256, 10)}};
};

TEST_F(TpmPartialDescriptorTest, ALogThatOnlyThePartialDescriptorHoldsIsNotRead) {
  add_final_events(final_events_table(1, {FINAL_EVENT}));
  offer(FORMAT_2, log);  // described last: by the partial descriptor
  install_tpm_event_log();
  ASSERT_NE(installed(), nullptr);
  EXPECT_EQ(log_size(), 0u);
  // The final events are sized under the log's header, which is out of reach.
  EXPECT_EQ(final_size(), 0u);
}

TEST_F(TpmPartialDescriptorTest, FinalEventsThatOnlyThePartialDescriptorHoldsAreNotRead) {
  offer(FORMAT_2, log);
  add_final_events(final_events_table(1, {FINAL_EVENT}));  // described by the partial one
  install_tpm_event_log();
  ASSERT_NE(installed(), nullptr);
  EXPECT_EQ(copied_log(), log.bytes);
  EXPECT_EQ(final_size(), 0u);
}

// Neither failure leaves a table installed or allocated; only the
// allocation's is reported.
TEST_F(TpmEventLogTest, AFailedAllocationOrInstallationLeavesNoTable) {
  Log log({spec_id_header(SHA256_ONLY), tcg_pcr_event2(EV_POST_CODE, SHA256_ONLY, 10)});
  offer(FORMAT_2, log);
  // The memory map that bounds the log takes the first allocation.
  firmware.pool.allocate_plan.fail_call(1, EFI_OUT_OF_RESOURCES);
  install_tpm_event_log();
  EXPECT_TRUE(firmware.config_tables.installs().empty());
  EXPECT_EQ(firmware.console.utf8(), NO_MEMORY);

  firmware.console.clear();
  firmware.config_tables.install_plan.fail_call(0, EFI_OUT_OF_RESOURCES);
  const unsigned frees_before = firmware.pool.free_calls();
  install_tpm_event_log();
  EXPECT_EQ(firmware.config_tables.installs().size(), 1u);
  EXPECT_EQ(firmware.pool.free_calls() - frees_before, 2u);  // the map's buffer and the table
  EXPECT_EQ(firmware.console.utf8(), "");

  EXPECT_EQ(installed(), nullptr);
  EXPECT_EQ(firmware.pool.live_count(), 0u);
}

}  // namespace
