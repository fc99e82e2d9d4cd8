#include "tests/efi_double/pages_double.h"

#include <stdlib.h>
#include <string.h>

#include "tests/efi_double/firmware.h"

namespace efi_double {

PagesDouble *PagesDouble::active_ = nullptr;

PagesDouble::PagesDouble(Firmware &firmware) : firmware_(firmware) {
  active_ = this;
  firmware.boot_services.AllocatePages = allocate_pages;
  firmware.boot_services.FreePages = free_pages;
}

PagesDouble::~PagesDouble() {
  for (auto &entry : live_) free(entry.second.host);
  active_ = nullptr;
}

bool PagesDouble::overlaps_live(EFI_PHYSICAL_ADDRESS address, UINTN pages) const {
  EFI_PHYSICAL_ADDRESS end = address + static_cast<uint64_t>(pages) * EFI_PAGE_SIZE;
  for (const auto &entry : live_) {
    EFI_PHYSICAL_ADDRESS live_end =
        entry.first + static_cast<uint64_t>(entry.second.pages) * EFI_PAGE_SIZE;
    if (address < live_end && entry.first < end) return true;
  }
  return false;
}

EFI_STATUS EFIAPI PagesDouble::allocate_pages(EFI_ALLOCATE_TYPE type, EFI_MEMORY_TYPE memory_type,
                                              UINTN pages, EFI_PHYSICAL_ADDRESS *memory) {
  PagesDouble &self = *active_;
  if (!memory) {
    self.requests_.push_back({type, memory_type, pages, 0});
    return EFI_INVALID_PARAMETER;
  }
  self.requests_.push_back({type, memory_type, pages, *memory});
  EFI_STATUS failure = self.allocate_plan.next();
  if (failure != EFI_SUCCESS) return failure;
  if (type >= MaxAllocateType || memory_type == EfiPersistentMemory ||
      memory_type >= EfiMaxMemoryType)
    return EFI_INVALID_PARAMETER;
  if (pages == 0) return EFI_INVALID_PARAMETER;

  uint64_t bytes = static_cast<uint64_t>(pages) * EFI_PAGE_SIZE;
  if (type == AllocateAddress) {
    if (*memory % EFI_PAGE_SIZE != 0) return EFI_INVALID_PARAMETER;
    if (self.overlaps_live(*memory, pages)) return EFI_NOT_FOUND;
    self.live_[*memory] = {pages, nullptr};
    return EFI_SUCCESS;
  }

  EFI_PHYSICAL_ADDRESS address;
  void *host = nullptr;
  if (!self.answers.empty()) {
    address = self.answers.front();
    self.answers.pop_front();
  } else {
    if (bytes > SIZE_MAX) return EFI_OUT_OF_RESOURCES;
    host = aligned_alloc(EFI_PAGE_SIZE, static_cast<size_t>(bytes));
    if (!host) return EFI_OUT_OF_RESOURCES;
    memset(host, 0xa5, static_cast<size_t>(bytes));
    address = reinterpret_cast<uintptr_t>(host);
  }
  if (type == AllocateMaxAddress && address + bytes - 1 > *memory) {
    free(host);
    return EFI_NOT_FOUND;
  }
  self.live_[address] = {pages, host};
  *memory = address;
  return EFI_SUCCESS;
}

// Firmware frees any whole pages it handed out, also the head, tail or
// middle of one allocation. Pages without host memory behind them (the
// AllocateAddress answers) can be split so; host-backed ones cannot.
bool PagesDouble::free_part(EFI_PHYSICAL_ADDRESS address, UINTN pages) {
  EFI_PHYSICAL_ADDRESS end = address + static_cast<uint64_t>(pages) * EFI_PAGE_SIZE;
  for (auto it = live_.begin(); it != live_.end(); ++it) {
    EFI_PHYSICAL_ADDRESS start = it->first;
    EFI_PHYSICAL_ADDRESS live_end = start + static_cast<uint64_t>(it->second.pages) * EFI_PAGE_SIZE;
    if (it->second.host || address < start || end > live_end || pages == 0) continue;
    live_.erase(it);
    if (start < address) live_[start] = {static_cast<UINTN>((address - start) / EFI_PAGE_SIZE), nullptr};
    if (end < live_end) live_[end] = {static_cast<UINTN>((live_end - end) / EFI_PAGE_SIZE), nullptr};
    return true;
  }
  return false;
}

EFI_STATUS EFIAPI PagesDouble::free_pages(EFI_PHYSICAL_ADDRESS memory, UINTN pages) {
  PagesDouble &self = *active_;
  self.frees_.push_back({memory, pages});
  auto it = self.live_.find(memory);
  const bool partial = it == self.live_.end() || it->second.pages != pages;
  if (partial && self.free_part(memory, pages)) return EFI_SUCCESS;
  if (it == self.live_.end()) {
    self.firmware_.report("FreePages of pages that are not allocated");
    return EFI_NOT_FOUND;
  }
  if (it->second.pages != pages) {
    self.firmware_.report("FreePages with a page count other than the allocation's");
    return EFI_INVALID_PARAMETER;
  }
  free(it->second.host);
  self.live_.erase(it);
  return EFI_SUCCESS;
}

}  // namespace efi_double
