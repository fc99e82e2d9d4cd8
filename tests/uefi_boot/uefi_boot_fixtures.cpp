#include "tests/uefi_boot/uefi_boot_fixtures.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "tests/legacy_boot/boot_image_fixtures.h"

namespace {

constexpr uint32_t RUNTIME_WINDOW = 0x20000000;
constexpr uint64_t BLOCK = 0x10000, LARGE = 0x200000;

// mrs r1, cpsr; and r1, r1, #0x1f; cmp r1, #0x1a (HYP mode?); read HSCTLR or
// SCTLR; clear M and C; write it back; isb; return 0. QEMU models no caches,
// so nothing needs cleaning before the data cache goes off.
const uint32_t MMU_OFF_CODE[] = {
    0xe10f1000, 0xe201101f, 0xe351001a, 0x0e910f10, 0x1e110f10, 0xe3c00005,
    0x0e810f10, 0x1e010f10, 0xf57ff06f, 0xe3a00000, 0xe12fff1e,
};

// File layout: headers in the first 0x200 bytes, the code as the one
// section at file offset 0x200, loaded at 0x1000.
constexpr uint32_t PE_OFFSET = 0x40, OPTIONAL_HEADER = PE_OFFSET + 24;
constexpr uint32_t OPTIONAL_HEADER_SIZE = 96 + 6 * 8, SECTION = OPTIONAL_HEADER + OPTIONAL_HEADER_SIZE;
constexpr uint32_t FILE_ALIGNMENT = 0x200, CODE_RVA = 0x1000, IMAGE_SIZE = 0x2000;

void put16(std::vector<uint8_t> &bytes, uint32_t at, uint16_t value) { std::memcpy(&bytes[at], &value, 2); }
void put32(std::vector<uint8_t> &bytes, uint32_t at, uint32_t value) { std::memcpy(&bytes[at], &value, 4); }

std::vector<uint8_t> mmu_off_image() {
  std::vector<uint8_t> pe(2 * FILE_ALIGNMENT, 0);
  pe[0] = 'M', pe[1] = 'Z';
  put32(pe, 0x3c, PE_OFFSET);
  std::memcpy(&pe[PE_OFFSET], "PE\0\0", 4);
  put16(pe, PE_OFFSET + 4, 0x01c2);  // 32-bit Arm
  put16(pe, PE_OFFSET + 6, 1);       // one section
  put16(pe, PE_OFFSET + 20, OPTIONAL_HEADER_SIZE);
  put16(pe, PE_OFFSET + 22, 0x0306);  // executable, 32-bit
  const uint32_t o = OPTIONAL_HEADER;
  put16(pe, o, 0x010b);  // PE32
  put32(pe, o + 4, FILE_ALIGNMENT);  // SizeOfCode
  put32(pe, o + 16, CODE_RVA);       // AddressOfEntryPoint
  put32(pe, o + 20, CODE_RVA);       // BaseOfCode
  put32(pe, o + 24, IMAGE_SIZE);     // BaseOfData
  put32(pe, o + 32, 0x1000);         // SectionAlignment
  put32(pe, o + 36, FILE_ALIGNMENT);
  put32(pe, o + 56, IMAGE_SIZE);
  put32(pe, o + 60, FILE_ALIGNMENT);  // SizeOfHeaders
  put16(pe, o + 68, 10);              // EFI application
  put32(pe, o + 92, 6);               // data directories, all empty
  std::memcpy(&pe[SECTION], ".text\0\0\0", 8);
  put32(pe, SECTION + 8, FILE_ALIGNMENT);   // VirtualSize
  put32(pe, SECTION + 12, CODE_RVA);        // VirtualAddress
  put32(pe, SECTION + 16, FILE_ALIGNMENT);  // SizeOfRawData
  put32(pe, SECTION + 20, FILE_ALIGNMENT);  // PointerToRawData
  put32(pe, SECTION + 36, 0x60000020);      // code, execute, read
  std::memcpy(&pe[FILE_ALIGNMENT], MMU_OFF_CODE, sizeof MMU_OFF_CODE);
  return pe;
}

std::string hex(uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
  return text;
}

uint64_t align_up(uint64_t value, uint64_t alignment) { return (value + alignment - 1) / alignment * alignment; }

}  // namespace

std::string mmu_off_application() {
  static const std::string path = [] {
    std::filesystem::create_directories(FIXTURE_DIR);
    std::string file = std::string(FIXTURE_DIR) + "/mmu-off.efi";
    // Renamed into place: another test program may be reading it.
    std::string part = file + "." + std::to_string(getpid());
    write_bytes(part, mmu_off_image());
    std::filesystem::rename(part, file);
    return file;
  }();
  return path;
}

std::vector<SerialStep> u_boot_bootefi_steps(const UBootSession &session) {
  std::vector<SerialStep> steps = {{"Hit any key to stop autoboot", "\r"}};
  if (session.mmu_off) {
    steps.push_back({"=> ", "bootefi 0x" + hex(MMU_OFF_APPLICATION_ADDRESS) + ":" +
                                hex(mmu_off_image().size()) + "\r"});
  }
  // U-Boot's setenv joins its arguments with single blanks.
  steps.push_back({"=> ", "setenv bootargs " + session.bootargs + "\r"});
  // No RAM disk is given, so the second address is never written; it is
  // one that lies in RAM however small.
  steps.push_back({"=> ", "qfw load ${kernel_addr_r} 0x41000000\r"});
  steps.push_back({"=> ", "bootefi ${kernel_addr_r}:${filesize} ${fdtcontroladdr}\r"});
  if (session.power_off_after_return) steps.push_back({"=> ", "poweroff\r"});
  return steps;
}

void boot_with_u_boot(QemuBoot &boot, const UBootSession &session) {
  boot.bios = U_BOOT_QEMU_ARM;
  boot.serial_input = u_boot_bootefi_steps(session);
  if (session.mmu_off) boot.loader_files.push_back({mmu_off_application(), MMU_OFF_APPLICATION_ADDRESS});
}

uint32_t fnv1a(const std::string &text) {
  uint32_t hash = 0x811c9dc5;
  for (unsigned char c : text) hash = (hash ^ c) * 0x01000193;
  return hash;
}

std::vector<RuntimeRegion> runtime_regions(const KernelReport &report) {
  std::vector<uint32_t> words = report.numbers("runtime_regions");
  if (words.size() % 3 != 0) throw std::runtime_error("runtime_regions is not a list of triples");
  std::vector<RuntimeRegion> regions;
  for (size_t i = 0; i < words.size(); i += 3) regions.push_back({words[i], words[i + 1], words[i + 2]});
  return regions;
}

std::vector<uint32_t> window_layout(const std::vector<RuntimeRegion> &regions) {
  std::vector<uint32_t> starts;
  uint64_t base = RUNTIME_WINDOW;
  for (const RuntimeRegion &r : regions) {
    uint64_t block_start = r.physical / BLOCK * BLOCK;
    uint64_t size = uint64_t{r.pages} * 4096 + (r.physical - block_start);
    bool large = r.physical % LARGE == 0 && size >= LARGE;
    base = align_up(base, large ? LARGE : BLOCK);
    starts.push_back(static_cast<uint32_t>(base + (r.physical - block_start)));
    base += size;
  }
  return starts;
}
