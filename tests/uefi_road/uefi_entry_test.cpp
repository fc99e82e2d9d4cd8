// The UEFI entry's main sequence against the firmware double: the way to the
// re-entry, the failure of each step with its messages, releases and status,
// and the choices made on the way.
#include <gtest/gtest.h>

#include <libfdt.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/efi_double/exit_double.h"
#include "tests/efi_double/file_system_double.h"
#include "tests/efi_double/graphics_output_double.h"
#include "tests/efi_double/handle_database_double.h"
#include "tests/efi_double/load_file2_double.h"
#include "tests/efi_double/rng_double.h"
#include "tests/efi_double/variable_double.h"
#include "tests/uefi_road/road_fixture.h"
#include "uefi/cpu_state.h"
#include "uefi/efi/device_tree_table.h"
#include "uefi/efi/load_file2.h"
#include "uefi/efi/loaded_image.h"
#include "uefi/efi/properties_tables.h"
#include "uefi/efi/simple_file_system.h"
#include "uefi/features/graphics_output.h"
#include "uefi/features/rng_seed.h"
#include "uefi/mem_reserve_table.h"
#include "uefi/uefi_entry.h"

namespace {

using efi_double::same_guid;

// Runs uefi_entry() from start to finish against firmware doubles. A Boot holds one complete
// machine: a test adjusts it, calls run() and examines the Outcome together with what the doubles
// recorded. The jump into the kernel arrives as a thrown Reentry, so a boot that succeeds ends in
// the catch block, while a normal return means that the entry gave up with a status. Boot's
// constructor resets the road's globals, so a test has to change flags, seams or the fake
// processor after building its Boot and before run(). ReleaseJournal additionally hooks two boot
// services to record the order of the last releases.
constexpr UINT64 RUNTIME = EFI_MEMORY_RUNTIME;
// The namespace of the UEFI global variables. Variables are identified by name and GUID together,
// so enable_secure_boot() has to store its two under this one.
constexpr EFI_GUID GLOBAL_VARIABLE = {
    0x8be4df61, 0x93ca, 0x11d2, {0xaa, 0x0d, 0x00, 0xe0, 0x98, 0x03, 0x2b, 0x8c}};
// The vendor-media node of the initrd device path.
const std::vector<UINT8> INITRD_NODE = {0x04, 0x03, 0x14, 0x00, 0x27, 0xe4, 0x68, 0x55, 0xfc, 0x68,
                                        0x3d, 0x4f, 0xac, 0x74, 0xca, 0x55, 0x52, 0x31, 0xcc, 0x68};

// Builds a tree whose root carries just a model string, by which a test can tell where the tree
// that reached the kernel came from.
std::vector<UINT8> small_tree(const char *model) {
  std::vector<UINT8> tree(0x1000);
  // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
  // used in a function that returns one.
  EXPECT_EQ(fdt_create_empty_tree(tree.data(), 0x1000), 0);
  EXPECT_EQ(fdt_setprop_string(tree.data(), 0, "model", model), 0);
  EXPECT_EQ(fdt_pack(tree.data()), 0);
  // Packing lowers the total size in the header, and the vector is then cut to that size. File
  // length and header agree exactly, which the test with a shortened file relies on.
  tree.resize(fdt_totalsize(tree.data()));
  return tree;
}

// Exactly one half is meaningful: reentry when reentered is true, otherwise status. After a
// re-entry status merely keeps its initial EFI_SUCCESS.
struct Outcome {
  EFI_STATUS status = EFI_SUCCESS;
  bool reentered = false;
  Reentry reentry{};
};

// A firmware with the doubles a whole boot needs, and the boot image's
// loaded image on its handle. One per boot; the globals start from their
// load values.
struct Boot {
  // These tests use no fixture, so the globals are reset here; anything a test assigns to them
  // before this point is lost.
  Boot() {
    reset_road_state();
    // Has to stay the first descriptor: the placement failure case removes free memory by erasing
    // the first entry. It spans 256 MiB, and its aligned start leads to the execution address
    // 0x40008000.
    firmware.memory_map.add(EfiConventionalMemory, 0x40000000, 0x10000);
    // The first runtime region in the map, and thus the one that the layout puts at the base of
    // the virtual window, 0x20000000.
    firmware.memory_map.add(EfiRuntimeServicesCode, 0x3f000000, 16, RUNTIME);
    firmware.memory_map.add(EfiRuntimeServicesData, 0x3e000000, 512, RUNTIME);
    handles.install(image_handle, EFI_LOADED_IMAGE_PROTOCOL_GUID, &loaded_image);
    handles.install(device, EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, volume.protocol());
    // Links the image to the volume installed on the same handle, which is where a file named by
    // dtb= is looked up.
    loaded_image.DeviceHandle = device;
    set_command_line(u"console=ttyAMA0");
  }

  // Runs on every way out of a test, including a fatal assertion, so misuse noticed by the
  // firmware double is reported then as well.
  ~Boot() {
    for (const std::string &problem : firmware.problems()) ADD_FAILURE() << problem;
  }
  // A copy would keep pointers into the source object: the doubles are bound to its firmware, and
  // LoadOptions points into its options string.
  Boot(const Boot &) = delete;
  Boot &operator=(const Boot &) = delete;

  std::string console_text() const { return plain_console_text(firmware); }

  void set_command_line(const std::u16string &text) {
    // The string is stored first because LoadOptions points into this member and not into the
    // argument, so the text stays valid until the entry reads it.
    options = text;
    loaded_image.LoadOptions = options.empty() ? nullptr : &options[0];
    // The size is in bytes, two per UTF-16 unit, and counts no terminator: the 15 characters of
    // console=ttyAMA0 give 30.
    loaded_image.LoadOptionsSize = static_cast<UINT32>(options.size() * 2);
  }

  Outcome run() {
    Outcome outcome;
    try {
      // Returns only when the boot fails. On success the seam at the re-entry throws, since the
      // real jump would not come back.
      outcome.status = uefi_entry(image_handle, firmware.system_table());
    } catch (const Reentry &reentry) {
      outcome.reentered = true;
      outcome.reentry = reentry;
    }
    return outcome;
  }

  // UEFI regards Secure Boot as enforcing when SecureBoot is 1 and SetupMode is 0, so both
  // variables are needed. Without this call neither exists, and dtb= is then honoured.
  void enable_secure_boot() {
    variables.set(u"SecureBoot", GLOBAL_VARIABLE, 6, {1});
    variables.set(u"SetupMode", GLOBAL_VARIABLE, 6, {0});
  }

  // Offers one adapter with a single 800x600 mode. Without an adapter the entry makes no screen
  // record, so tests about that record must call this before run().
  void add_graphics() {
    graphics = std::make_unique<efi_double::GraphicsOutputDouble>(
        firmware,
        std::vector<EFI_GRAPHICS_OUTPUT_MODE_INFORMATION>{
            efi_double::graphics_mode(800, 600, PixelBlueGreenRedReserved8BitPerColor)},
        0);
    EFI_HANDLE handle = handles.new_handle();
    handles.install(handle, EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, graphics->protocol());
  }

  // The initrd is found through its device path, so the new handle needs both the protocol and the
  // vendor-media node.
  void offer_initrd(size_t size) {
    initrd = std::make_unique<efi_double::LoadFile2Double>(firmware, std::vector<UINT8>(size, 0x3c));
    EFI_HANDLE handle = handles.new_handle();
    handles.install(handle, EFI_LOAD_FILE2_PROTOCOL_GUID, initrd->protocol());
    handles.set_device_path(handle, INITRD_NODE);
  }

  bool installed(const EFI_GUID &guid) { return firmware.config_tables.find(guid) != nullptr; }

  // Meaningful only for an outcome with reentered set; it turns the numeric address passed to the
  // kernel back into a pointer.
  const VOID *tree_of(const Outcome &outcome) {
    return reinterpret_cast<const VOID *>(uintptr_t{outcome.reentry.device_tree});
  }

  // Returns the raw property bytes. For a string property that includes the terminating NUL, so
  // callers compare 16 bytes for a 15-character command line; a cell property such as the initrd's
  // start gives 8. A missing node or property gives "(none)".
  std::string chosen_string(const Outcome &outcome, const char *name) {
    const VOID *tree = tree_of(outcome);
    int length = 0;
    const char *value = static_cast<const char *>(
        fdt_getprop(tree, fdt_path_offset(tree, "/chosen"), name, &length));
    return value ? std::string(value, length) : std::string("(none)");
  }

  // The addresses handed to FreePages, in order.
  std::vector<uint64_t> freed_pages() {
    std::vector<uint64_t> addresses;
    for (const auto &free : firmware.pages.frees()) addresses.push_back(free.address);
    return addresses;
  }

  // The order of these members matters: firmware comes first because the doubles below are
  // constructed from it, and handles must exist before image_handle and device call new_handle().
  efi_double::Firmware firmware;
  efi_double::HandleDatabaseDouble handles{firmware};
  efi_double::VariableDouble variables{firmware};
  efi_double::ExitDouble exit{firmware};
  efi_double::FileSystemDouble volume{firmware};
  std::unique_ptr<efi_double::GraphicsOutputDouble> graphics;
  std::unique_ptr<efi_double::LoadFile2Double> initrd;
  EFI_HANDLE image_handle = handles.new_handle();
  EFI_HANDLE device = handles.new_handle();
  EFI_LOADED_IMAGE_PROTOCOL loaded_image{};
  std::u16string options;
};

// The firmware calls that give back the screen record and the command line,
// in the order in which the entry makes them.
class ReleaseJournal {
 public:
  // The original service pointers are saved in the initialiser list, before the body replaces
  // them; the hooks forward to the saved ones.
  explicit ReleaseJournal(Boot &boot)
      : boot_(boot),
        install_(boot.firmware.boot_services.InstallConfigurationTable),
        free_(boot.firmware.boot_services.FreePool) {
    // Boot services are plain function pointers with no context argument, so the hooks find their
    // journal through this static pointer. One journal can be active at a time, and it has to
    // outlive the run it records.
    active_ = this;
    boot.firmware.boot_services.InstallConfigurationTable = journal_install;
    boot.firmware.boot_services.FreePool = journal_free;
  }
  ~ReleaseJournal() { active_ = nullptr; }
  ReleaseJournal(const ReleaseJournal &) = delete;
  ReleaseJournal &operator=(const ReleaseJournal &) = delete;

  std::vector<std::string> calls;

 private:
  // Installing a null table is how UEFI removes an entry, so that together with the screen GUID
  // marks the withdrawal. Other installs are forwarded without being noted.
  static EFI_STATUS EFIAPI journal_install(const EFI_GUID *guid, VOID *table) {
    if (!table && same_guid(*guid, VELTO_EFI_ARM_SCREEN_INFO_TABLE_GUID))
      active_->calls.push_back("screen record withdrawn");
    return active_->install_(guid, table);
  }
  static EFI_STATUS EFIAPI journal_free(VOID *buffer) {
    const efi_double::PoolDouble &pool = active_->boot_.firmware.pool;
    // The entry's copy of an ASCII command line holds the same characters.
    const std::string text(active_->boot_.options.begin(), active_->boot_.options.end());
    // Tested before the buffer is handed on, while it is still live. The size check keeps memcmp
    // inside the allocation, and comparing one byte beyond the text includes the terminator, so a
    // longer string with the same beginning does not match.
    if (pool.is_live(buffer) && pool.allocation(buffer).size >= text.size() + 1 &&
        memcmp(buffer, text.c_str(), text.size() + 1) == 0)
      active_->calls.push_back("command line freed");
    return active_->free_(buffer);
  }

  Boot &boot_;
  decltype(EFI_BOOT_SERVICES::InstallConfigurationTable) install_;
  decltype(EFI_BOOT_SERVICES::FreePool) free_;
  static ReleaseJournal *active_;
};

ReleaseJournal *ReleaseJournal::active_ = nullptr;

TEST(UefiEntry, BootsThroughToTheReentry) {
  Boot boot;
  Outcome outcome = boot.run();
  ASSERT_TRUE(outcome.reentered) << std::hex << outcome.status << "\n" << boot.console_text();
  EXPECT_EQ(boot.console_text(),
            "EFI stub: Entering in SVC mode with MMU enabled\n"
            "EFI stub: Booting Velto Kernel...\n"
            "EFI stub: Generating empty DTB\n"
            "EFI stub: Exiting boot services...\n");
  EXPECT_TRUE(boot.exit.exited());
  // An empty string means that the double saw no use of boot services once they had ended.
  EXPECT_EQ(boot.exit.used_after_exit(), "");

  // The kernel at the lowest 2 MiB boundary of free memory, plus 0x8000.
  EXPECT_EQ(outcome.reentry.kernel_execution_address, 0x40008000u);
  const VOID *tree = boot.tree_of(outcome);
  ASSERT_EQ(fdt_check_header(tree), 0);
  EXPECT_EQ(outcome.reentry.device_tree_size, fdt_totalsize(tree));
  EXPECT_LT(outcome.reentry.device_tree_size, 0x200000u);
  // The explicit length of 16 keeps the terminating NUL in the expected value: 15 characters and
  // one zero byte.
  EXPECT_EQ(boot.chosen_string(outcome, "bootargs"), std::string("console=ttyAMA0", 16));

  // libfdt's guard slot: run-time address first, link-time address again
  // right before the re-entry.
  EXPECT_EQ(entry_seam_events,
            (std::vector<std::string>{"guard:runtime", "guard:link", "reentry"}));

  // Both halves of the CPU state, and the empty reservation table.
  auto *cpu = static_cast<CpuStateTable *>(
      boot.firmware.config_tables.find(VELTO_EFI_ARM_CPU_STATE_TABLE_GUID));
  ASSERT_NE(cpu, nullptr);
  EXPECT_EQ(cpu->cpsr_at_entry, FAKE_CPSR_SVC);
  // This half is filled in after ExitBootServices, when the table is already installed, so the
  // entry must write into the installed table itself.
  EXPECT_EQ(cpu->cpsr_after_exit, FAKE_CPSR_SVC);
  EXPECT_EQ(cpu->control_after_exit, fake_processor.sctlr);
  auto *reserve = static_cast<MemReserveTable *>(
      boot.firmware.config_tables.find(VELTO_EFI_MEMRESERVE_TABLE_GUID));
  ASSERT_NE(reserve, nullptr);
  EXPECT_EQ(reserve->size, 0u);
  EXPECT_EQ(reserve->count, 0u);
  EXPECT_EQ(reserve->next, 0u);
  EXPECT_EQ(boot.firmware.pool.allocation(reserve).type, EfiLoaderData);

  // The boot heap comes with the image's own allocation: the first pages
  // that the entry takes are the kernel's.
  const auto &requests = boot.firmware.pages.requests();
  ASSERT_GE(requests.size(), 1u);
  EXPECT_EQ(requests[0].address_in, 0x40000000u);

  // The runtime regions were mapped from the window's base.
  ASSERT_EQ(boot.exit.virtual_maps().size(), 1u);
  // Two runtime regions of 40 bytes each; the free region of the map must not be passed on.
  EXPECT_EQ(boot.exit.virtual_maps()[0].map_size, 2u * 40);
}

TEST(UefiEntry, WrongSignatureIsRefusedSilently) {
  for (int byte = 0; byte < 8; ++byte) {
    SCOPED_TRACE(byte);
    Boot boot;
    EFI_SYSTEM_TABLE table = *boot.firmware.system_table();
    // Flips the lowest bit of one byte per round, for instance bit 56 when byte is 7, so a
    // comparison that skipped any part of the 64-bit signature would be noticed.
    table.Hdr.Signature ^= 1ull << (8 * byte);
    ::system_table = nullptr;
    EXPECT_EQ(uefi_entry(boot.image_handle, &table), EFI_INVALID_PARAMETER);
    // The global is set before the signature is examined, so it names the refused table even
    // though the call fails.
    EXPECT_EQ(::system_table, &table);
    EXPECT_TRUE(boot.firmware.console.pieces().empty());
    EXPECT_TRUE(boot.firmware.pool.requests().empty());
    EXPECT_TRUE(boot.firmware.pages.requests().empty());
  }
}

TEST(UefiEntry, AnyRevisionAndCrcAreAccepted) {
  Boot boot;
  boot.firmware.table.Hdr.Revision = 0x12345678;
  boot.firmware.table.Hdr.CRC32 = 0xdeadbeef;
  // Smaller than the header itself; the boot still has to go through, so none of these three
  // fields may act as a gate.
  boot.firmware.table.Hdr.HeaderSize = 3;
  EXPECT_TRUE(boot.run().reentered);
}

// One failing step: how to make it fail, what the entry returns and prints
// last, and whether it gives back the kernel reserve.
struct FailureCase {
  const char *step;
  // Called after Boot's constructor has reset the globals, so changes to the seams and the fake
  // processor last into the run.
  std::function<void(Boot &)> arrange;
  EFI_STATUS status;
  std::string last_messages;
  bool kernel_reserve_taken;
};

TEST(UefiEntry, EachFailingStepReleasesWhatItHadTaken) {
  // The pool indexes count from zero along the sequence: 0 is the CPU state, 1 the command line, 2
  // the option copy. The command line step turns the injected EFI_DEVICE_ERROR into
  // EFI_OUT_OF_RESOURCES, while the options step hands it on. In the size case the
  // zero-initialised data alone would just fit; the image's 1048576 bytes push the total over.
  const FailureCase cases[] = {
      {"cpu state", [](Boot &) { fake_processor.id_mmfr0 = 0x10201104; }, EFI_UNSUPPORTED,
       "EFI stub: Entering in SVC mode with MMU enabled\n"
       "EFI stub: ERROR: This LPAE kernel is not supported by your CPU\n",
       false},
      {"loaded image", [](Boot &b) { b.handles.handle_protocol_plan.fail_call(0, EFI_UNSUPPORTED); },
       EFI_UNSUPPORTED, "EFI stub: ERROR: Failed to get loaded image protocol\n", false},
      {"command line",
       [](Boot &b) { b.firmware.pool.allocate_plan.fail_call(1, EFI_DEVICE_ERROR); },
       EFI_OUT_OF_RESOURCES, "EFI stub: ERROR: getting command line via LOADED_IMAGE_PROTOCOL\n",
       false},
      {"options", [](Boot &b) { b.firmware.pool.allocate_plan.fail_call(2, EFI_DEVICE_ERROR); },
       EFI_DEVICE_ERROR, "EFI stub: ERROR: Failed to parse options\n", false},
      {"kernel size", [](Boot &) { seam_kernel_bss_size = 0x2000000 - 0x5000; }, EFI_BAD_BUFFER_SIZE,
       "EFI stub: ERROR: Kernel needs 34582528 bytes (1048576 image + 33533952 zero-initialised), "
       "more than the 33533952 bytes reserved for it\n"
       "EFI stub: ERROR: Failed to relocate kernel\n",
       false},
      {"kernel placement",
       [](Boot &b) {
         auto &d = b.firmware.memory_map.descriptors;
         // Drops the free region and leaves the two runtime regions, so the map is read
         // successfully but offers nothing to allocate.
         d.erase(d.begin());
       },
       EFI_NOT_FOUND,
       "EFI stub: ERROR: Unable to allocate memory for uncompressed kernel.\n"
       "EFI stub: ERROR: Failed to relocate kernel\n",
       false},
      {"dtb file", [](Boot &b) { b.set_command_line(u"dtb=missing.dtb"); }, EFI_NOT_FOUND,
       "EFI stub: ERROR: Failed to load device tree!\n", true},
      {"tree and exit", [](Boot &b) { b.exit.exit_plan.fail_from(0, EFI_INVALID_PARAMETER); },
       EFI_LOAD_ERROR,
       "EFI stub: ERROR: Exit boot services failed.\n"
       "EFI stub: ERROR: Failed to update FDT and exit boot services\n",
       true},
  };
  for (const FailureCase &c : cases) {
    SCOPED_TRACE(c.step);
    Boot boot;
    // Gives every case an adapter, so that steps failing after the graphics set-up have a screen
    // record to withdraw.
    boot.add_graphics();
    c.arrange(boot);
    Outcome outcome = boot.run();
    ASSERT_FALSE(outcome.reentered);
    EXPECT_EQ(outcome.status, c.status);
    const std::string text = boot.console_text();
    if (c.last_messages.back() == '\n') {
      // The minimum keeps the start from wrapping below zero when the console holds less text than
      // expected; the case then fails as a plain mismatch.
      EXPECT_EQ(text.substr(text.size() - std::min(text.size(), c.last_messages.size())),
                c.last_messages);
    } else {
      EXPECT_NE(text.find(c.last_messages), std::string::npos) << text;
    }
    EXPECT_FALSE(boot.exit.exited());

    // Every page range taken was given back, the tree's included.
    EXPECT_EQ(boot.firmware.pages.live_count(), 0u);
    // Releases run from newest to oldest, and the reserve is the first page range that is kept, so
    // it must be the last one freed.
    if (c.kernel_reserve_taken) EXPECT_EQ(boot.freed_pages().back(), 0x40003000u);

    // The CPU state and, once made, the memory-reservation table stay
    // installed; the screen record is the one table withdrawn.
    const bool cpu_state_kept = std::string(c.step) != "cpu state";
    // Among these cases EFI_LOAD_ERROR belongs to the last one alone, so the status can tell
    // whether the boot got as far as the reservation table.
    const bool reached_the_exit = c.status == EFI_LOAD_ERROR;
    EXPECT_EQ(boot.installed(VELTO_EFI_ARM_CPU_STATE_TABLE_GUID), cpu_state_kept);
    EXPECT_EQ(boot.installed(VELTO_EFI_MEMRESERVE_TABLE_GUID), reached_the_exit);
    EXPECT_FALSE(boot.installed(VELTO_EFI_ARM_SCREEN_INFO_TABLE_GUID));

    // Pool memory left: those tables, and after a failed exit the final
    // map's buffer; the command line and the screen record are freed.
    size_t pool_kept = cpu_state_kept ? 1 : 0;
    // The reservation table and the final map's buffer. With the CPU state that makes three live
    // allocations after a failed exit, against one for the steps in between and none when the CPU
    // state itself fails.
    if (reached_the_exit) pool_kept += 2;
    EXPECT_EQ(boot.firmware.pool.live_count(), pool_kept);
  }
}

TEST(UefiEntry, FailedExitReleasesInitrdFileReserveAndScreenInThatOrder) {
  Boot boot;
  // High enough that the double's host pages lie below the initrd limit.
  boot.firmware.memory_map.descriptors.clear();
  boot.firmware.memory_map.add(EfiConventionalMemory, 0xe0000000, 0x10000);
  boot.add_graphics();
  boot.offer_initrd(5000);
  boot.volume.files[u"board.dtb"] = small_tree("velto-board");
  boot.set_command_line(u"dtb=board.dtb root=/dev/vda");
  // Fails every attempt from the first one on, so a repeated exit cannot succeed. The injected
  // status does not reach the caller, which sees EFI_LOAD_ERROR.
  boot.exit.exit_plan.fail_from(0, EFI_DEVICE_ERROR);
  // Built after the Boot whose services it hooks and before the run whose calls it records.
  ReleaseJournal journal(boot);

  Outcome outcome = boot.run();
  ASSERT_FALSE(outcome.reentered);
  EXPECT_EQ(outcome.status, EFI_LOAD_ERROR);
  EXPECT_NE(boot.console_text().find("EFI stub: Using DTB from command line\n"),
            std::string::npos);

  // Taken in this order: kernel reserve, dtb file, initrd, tree.
  ASSERT_EQ(boot.firmware.pages.requests().size(), 4u);
  const UINT64 reserve = 0xe0003000;
  const auto &frees = boot.firmware.pages.frees();
  // Head and tail of the placement, the tree (freed inside the failing
  // step), then the entry's own releases, newest first, each once.
  ASSERT_EQ(frees.size(), 6u);
  EXPECT_EQ(frees[2].pages, 512u);
  EXPECT_EQ(frees[3].pages, 2u);  // the initrd's 5000 bytes
  EXPECT_EQ(frees[4].pages, 1u);  // the dtb file
  EXPECT_EQ(frees[5].address, reserve);
  EXPECT_EQ(frees[5].pages, 0x2000u);
  EXPECT_EQ(boot.firmware.pages.live_count(), 0u);
  // The screen record is withdrawn after the pages.
  const auto &installs = boot.firmware.config_tables.installs();
  EXPECT_TRUE(same_guid(installs.back().guid, VELTO_EFI_ARM_SCREEN_INFO_TABLE_GUID));
  EXPECT_EQ(installs.back().table, nullptr);
  // The command line, taken first, goes last.
  EXPECT_EQ(journal.calls,
            (std::vector<std::string>{"screen record withdrawn", "command line freed"}));
}

TEST(UefiEntry, QuietHidesTheBootMessageButNotTheEntryMode) {
  Boot boot;
  boot.set_command_line(u"quiet");
  ASSERT_TRUE(boot.run().reentered);
  // The entry mode is printed while the CPU state is recorded, before the command line has been
  // read, so quiet comes too late to hide it.
  EXPECT_EQ(boot.console_text(), "EFI stub: Entering in SVC mode with MMU enabled\n");
}

TEST(UefiEntry, DtbItemIsIgnoredUnderSecureBootWhereverItStands) {
  // The test for dtb= is a plain search of the text: it also reacts to the end of another option's
  // name, to part of a value and to quoted text. Under Secure Boot such a line costs a message and
  // loads no file.
  const std::u16string lines[] = {u"dtb=board.dtb", u"xdtb=board.dtb", u"video=efifb:dtb=1",
                                  u"root=/dev/vda\"dtb=\""};
  for (const std::u16string &line : lines) {
    Boot boot;
    boot.enable_secure_boot();
    // The file does exist, so an empty list of opened files shows that the lookup was skipped and
    // not that it failed.
    boot.volume.files[u"board.dtb"] = small_tree("from-file");
    boot.set_command_line(line);
    ASSERT_TRUE(boot.run().reentered);
    const std::string text = boot.console_text();
    EXPECT_NE(text.find("EFI stub: ERROR: Ignoring DTB from command line.\n"
                        "EFI stub: Generating empty DTB\n"),
              std::string::npos)
        << text;
    EXPECT_TRUE(boot.volume.opened().empty());
  }
}

TEST(UefiEntry, UnknownSecureBootStateCountsAsEnabled) {
  Boot boot;
  // A read error, unlike a variable that does not exist, leaves the state unknown, and the entry
  // then takes the stricter choice.
  boot.variables.get_plan.fail_call(0, EFI_DEVICE_ERROR);
  boot.volume.files[u"board.dtb"] = small_tree("from-file");
  boot.set_command_line(u"dtb=board.dtb");
  ASSERT_TRUE(boot.run().reentered);
  EXPECT_NE(boot.console_text().find("EFI stub: ERROR: Ignoring DTB from command line.\n"),
            std::string::npos);
  EXPECT_TRUE(boot.volume.opened().empty());
}

TEST(UefiEntry, DeviceTreeChoice) {
  const std::vector<UINT8> firmware_tree = small_tree("from-firmware");
  std::vector<UINT8> bad_tree = firmware_tree;
  // Damages the first byte of the header's magic number, so the tree is rejected by the header
  // check and an empty one is generated instead.
  bad_tree[0] = 0;
  const struct {
    const char *name;
    const std::vector<UINT8> *table;
    bool file;
    const char *message;
    const char *model;
  } cases[] = {
      {"file wins", &firmware_tree, true, "EFI stub: Using DTB from command line\n", "from-file"},
      {"firmware's", &firmware_tree, false, "EFI stub: Using DTB from configuration table\n",
       "from-firmware"},
      {"bad firmware tree", &bad_tree, false,
       "EFI stub: ERROR: Invalid header detected on UEFI supplied FDT, ignoring ...\n"
       "EFI stub: Generating empty DTB\n",
       nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Boot boot;
    // The firmware gets a private copy, which can be compared with the original after the boot to
    // show that the entry changed nothing in it.
    std::vector<UINT8> table = *c.table;
    boot.firmware.config_tables.add(EFI_DTB_TABLE_GUID, table.data());
    // Present in every case, so what decides is whether the command line asks for the file.
    boot.volume.files[u"board.dtb"] = small_tree("from-file");
    if (c.file) boot.set_command_line(u"dtb=board.dtb");
    Outcome outcome = boot.run();
    ASSERT_TRUE(outcome.reentered);
    EXPECT_NE(boot.console_text().find(c.message), std::string::npos) << boot.console_text();
    const VOID *tree = boot.tree_of(outcome);
    int length;
    const char *model = static_cast<const char *>(fdt_getprop(tree, 0, "model", &length));
    if (c.model) {
      ASSERT_NE(model, nullptr);
      EXPECT_STREQ(model, c.model);
    } else {
      EXPECT_EQ(model, nullptr);
      // A generated tree: the root's cell counts.
      EXPECT_NE(fdt_getprop(tree, 0, "#address-cells", &length), nullptr);
    }
    // The firmware's tree is only read.
    EXPECT_EQ(table, *c.table);
  }
}

// The file's own size goes with it to the copy: a dtb= file cut short of
// the size its header claims fails the boot instead of being read past.
TEST(UefiEntry, ADtbFileShorterThanItsTreeFailsTheBoot) {
  Boot boot;
  std::vector<UINT8> tree = small_tree("from-file");
  // The header still claims the full size, while the file is now one byte shorter. Loading
  // succeeds, and the mismatch is found when the tree is copied, which is why the status is
  // EFI_LOAD_ERROR.
  tree.pop_back();
  boot.volume.files[u"board.dtb"] = tree;
  boot.set_command_line(u"dtb=board.dtb");
  Outcome outcome = boot.run();
  ASSERT_FALSE(outcome.reentered);
  EXPECT_EQ(outcome.status, EFI_LOAD_ERROR);
  EXPECT_NE(boot.console_text().find("EFI stub: ERROR: Truncated device tree! foo!\n"),
            std::string::npos)
      << boot.console_text();
}

TEST(UefiEntry, InitrdHardLimit) {
  // The expected values match rounding the address down to 4 MiB and adding 512 MiB: 0x40208000
  // becomes 0x40000000 and then 0x60000000. For 0xe0008000 the sum would be 0x100000000, one more
  // than 32 bits can hold.
  EXPECT_EQ(initrd_hard_limit(0x40208000), 0x60000000u);
  EXPECT_EQ(initrd_hard_limit(0x40408000), 0x60400000u);
  EXPECT_EQ(initrd_hard_limit(0xdfc08000), 0xffc00000u);
  // The sum would wrap: the top of the 32-bit space instead.
  EXPECT_EQ(initrd_hard_limit(0xe0008000), 0xffffffffu);
}

TEST(UefiEntry, NoinitrdLoadsNone) {
  Boot boot;
  boot.set_command_line(u"noinitrd");
  boot.offer_initrd(5000);
  Outcome outcome = boot.run();
  ASSERT_TRUE(outcome.reentered);
  EXPECT_TRUE(boot.initrd->calls().empty());
  // The option has to stop the search itself, not merely the loading of an initrd that was found.
  EXPECT_EQ(boot.handles.locate_device_path_plan.calls(), 0u);
  EXPECT_EQ(boot.chosen_string(outcome, "velto,initrd-start"), "(none)");
}

TEST(UefiEntry, InitrdReachesChosen) {
  Boot boot;
  boot.firmware.memory_map.descriptors.clear();
  // A kernel at this height raises the initrd limit to 0xffffffff, so that the pages handed out by
  // the double are below it.
  boot.firmware.memory_map.add(EfiConventionalMemory, 0xe0000000, 0x10000);
  boot.offer_initrd(5000);
  Outcome outcome = boot.run();
  ASSERT_TRUE(outcome.reentered);
  EXPECT_EQ(outcome.reentry.kernel_execution_address, 0xe0008000u);
  EXPECT_EQ(boot.chosen_string(outcome, "velto,initrd-start").size(), 8u);
  EXPECT_EQ(boot.chosen_string(outcome, "velto,initrd-end").size(), 8u);
}

TEST(UefiEntry, FailedInitrdIsReportedAndTheBootGoesOn) {
  Boot boot;
  boot.firmware.memory_map.descriptors.clear();
  boot.firmware.memory_map.add(EfiConventionalMemory, 0xe0000000, 0x10000);
  boot.offer_initrd(5000);
  // The initrd is found but its loading fails. The boot continues, and /chosen must then have no
  // initrd properties that could point at memory without contents.
  boot.initrd->load_answer = EFI_DEVICE_ERROR;
  Outcome outcome = boot.run();
  ASSERT_TRUE(outcome.reentered);
  EXPECT_NE(boot.console_text().find("EFI stub: ERROR: Failed to load initrd!\n"),
            std::string::npos);
  EXPECT_EQ(boot.chosen_string(outcome, "velto,initrd-start"), "(none)");
}

TEST(UefiEntry, PropertiesTablesDecideTheRuntimeMapping) {
  // The last field is a mask of supported runtime services, in which 0x80 stands for
  // SetVirtualAddressMap. 0x3f7f has that bit clear, and the next table has it as its only bit.
  EFI_RT_PROPERTIES_TABLE no_virtual_map = {1, sizeof(EFI_RT_PROPERTIES_TABLE), 0x3f7f};
  EFI_RT_PROPERTIES_TABLE with_virtual_map = {1, sizeof(EFI_RT_PROPERTIES_TABLE), 0x80};
  EFI_PROPERTIES_TABLE protection = {0x10000, sizeof(EFI_PROPERTIES_TABLE), 1};
  EFI_PROPERTIES_TABLE no_protection = {0x10000, sizeof(EFI_PROPERTIES_TABLE), 2};
  const struct {
    const char *name;
    EFI_RT_PROPERTIES_TABLE *rt;
    EFI_PROPERTIES_TABLE *properties;
    bool virtual_map_called;
    bool flat;
  } cases[] = {
      {"no tables", nullptr, nullptr, true, false},
      {"rt without SetVirtualAddressMap", &no_virtual_map, nullptr, false, false},
      {"rt with it", &with_virtual_map, nullptr, true, false},
      {"protection", nullptr, &protection, true, true},
      {"other attribute", nullptr, &no_protection, true, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Boot boot;
    if (c.rt) boot.firmware.config_tables.add(EFI_RT_PROPERTIES_TABLE_GUID, c.rt);
    if (c.properties) boot.firmware.config_tables.add(EFI_PROPERTIES_TABLE_GUID, c.properties);
    ASSERT_TRUE(boot.run().reentered);
    // The entry writes this global from the table's mask, so it can be checked after the run; the
    // next Boot resets it.
    EXPECT_EQ(flag_novamap, !c.virtual_map_called);
    EXPECT_EQ(flat_runtime_mapping, c.flat);
    ASSERT_EQ(boot.exit.virtual_maps().size(), c.virtual_map_called ? 1u : 0u);
    if (c.virtual_map_called) {
      // The recorded map is a byte buffer, so the descriptor is copied out instead of being read
      // through a cast pointer. Its first region keeps the physical address 0x3f000000 in a flat
      // mapping and otherwise gets the window base.
      EFI_MEMORY_DESCRIPTOR first;
      memcpy(&first, boot.exit.virtual_maps()[0].descriptors.data(), sizeof first);
      EXPECT_EQ(first.VirtualStart, c.flat ? 0x3f000000u : 0x20000000u);
    }
  }
}

TEST(UefiEntry, NovamapOptionStaysWithoutTables) {
  Boot boot;
  boot.set_command_line(u"efi=novamap");
  ASSERT_TRUE(boot.run().reentered);
  // With no table to state what the firmware supports, the option's setting must survive and no
  // virtual map may be set.
  EXPECT_TRUE(boot.exit.virtual_maps().empty());
}

TEST(UefiEntry, MemoryReservationFailuresOnlyReport) {
  const struct {
    bool fail_allocation;
    const char *message;
  } cases[] = {{true, "EFI stub: ERROR: Failed to allocate memreserve entry!\n"},
               {false, "EFI stub: ERROR: Failed to install memreserve config table!\n"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.message);
    Boot boot;
    if (c.fail_allocation) {
      // Pool calls: CPU state, command line, option copy, the placement's
      // memory map, then the reservation table.
      boot.firmware.pool.allocate_plan.fail_call(4, EFI_OUT_OF_RESOURCES);
    } else {
      // Installs: the CPU state, then the reservation table.
      boot.firmware.config_tables.install_plan.fail_call(1, EFI_OUT_OF_RESOURCES);
    }
    ASSERT_TRUE(boot.run().reentered);
    const std::string text = boot.console_text();
    // The two messages have to be adjacent: the failure is reported, and the very next step is
    // leaving boot services.
    EXPECT_NE(text.find(std::string(c.message) + "EFI stub: Exiting boot services...\n"),
              std::string::npos)
        << text;
    EXPECT_FALSE(boot.installed(VELTO_EFI_MEMRESERVE_TABLE_GUID));
  }
}

// The tables for the kernel go in as the sequence reaches them; the
// memory-reservation table comes last, behind the RNG seed.
TEST(UefiEntry, TablesAreInstalledInTheOrderOfTheSequence) {
  Boot boot;
  boot.add_graphics();
  efi_double::RngDouble rng(boot.firmware);
  boot.handles.install(boot.handles.new_handle(), EFI_RNG_PROTOCOL_GUID, rng.protocol());
  ASSERT_TRUE(boot.run().reentered);
  const EFI_GUID expected[] = {VELTO_EFI_ARM_CPU_STATE_TABLE_GUID,
                               VELTO_EFI_ARM_SCREEN_INFO_TABLE_GUID,
                               VELTO_EFI_RANDOM_SEED_TABLE_GUID, VELTO_EFI_MEMRESERVE_TABLE_GUID};
  const auto &installs = boot.firmware.config_tables.installs();
  // Fatal on a mismatch, because the loop below indexes the expected array by the number of
  // recorded installs. Withdrawals are recorded too, so an additional one would also show up here.
  ASSERT_EQ(installs.size(), std::size(expected));
  for (size_t i = 0; i < installs.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(same_guid(installs[i].guid, expected[i]));
  }
}

TEST(UefiEntry, ScreenRecordKeptOnlyWhenTheSetUpSucceeds) {
  {
    // No adapter: the size-only LocateHandle finds nothing, no record.
    Boot boot;
    ASSERT_TRUE(boot.run().reentered);
    EXPECT_FALSE(boot.installed(VELTO_EFI_ARM_SCREEN_INFO_TABLE_GUID));
    // Makes sure that the loop below has requests to look at and does not pass on an empty list.
    EXPECT_TRUE(boot.firmware.pool.requests().size() > 0);
    for (const auto &request : boot.firmware.pool.requests())
      EXPECT_NE(request.type, EfiRuntimeServicesData);
  }
  {
    Boot boot;
    boot.add_graphics();
    ASSERT_TRUE(boot.run().reentered);
    auto *screen = static_cast<ScreenInfo *>(
        boot.firmware.config_tables.find(VELTO_EFI_ARM_SCREEN_INFO_TABLE_GUID));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->width, 800u);
    EXPECT_EQ(boot.firmware.pool.allocation(screen).type, EfiRuntimeServicesData);
    EXPECT_EQ(boot.firmware.pool.allocation(screen).size, 64u);
  }
  {
    // The set-up's own LocateHandle fails: the record goes again and the
    // boot goes on.
    Boot boot;
    boot.add_graphics();
    // Index 0 is the size-only query that decides whether a record is made at all; failing index 1
    // hits the set-up after the record exists.
    boot.handles.locate_handle_plan.fail_call(1, EFI_DEVICE_ERROR);
    ASSERT_TRUE(boot.run().reentered);
    EXPECT_FALSE(boot.installed(VELTO_EFI_ARM_SCREEN_INFO_TABLE_GUID));
    // A missing table alone would also fit a record that was never installed. The install log
    // keeps removals as entries with a null table, and finding one shows that the record was there
    // and was taken back.
    bool withdrawn = false;
    for (const auto &install : boot.firmware.config_tables.installs())
      withdrawn = withdrawn ||
                  (same_guid(install.guid, VELTO_EFI_ARM_SCREEN_INFO_TABLE_GUID) && !install.table);
    EXPECT_TRUE(withdrawn);
  }
}

}  // namespace
