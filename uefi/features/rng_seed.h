// The random seed handed to the kernel as a configuration table, fresh bytes
// from EFI_RNG_PROTOCOL followed by an earlier loader's seed.
#pragma once

#include "uefi/efi/types.h"

constexpr EFI_GUID VELTO_EFI_RANDOM_SEED_TABLE_GUID = {
    0x1ce1e5bc, 0x7ceb, 0x42f2, {0x81, 0xe5, 0x8a, 0xad, 0xf1, 0x80, 0xf5, 0x7b}};

constexpr UINT32 RNG_SEED_FRESH_BYTES = 32;
// The largest earlier seed whose bytes are carried over.
constexpr UINT32 RNG_SEED_EARLIER_LIMIT = 512;

// RandomSeedTable: a 32-bit size, then that many seed bytes.
constexpr UINT32 RNG_SEED_TABLE_HEADER = 4;

// Installs the table; EFI_SUCCESS or the status of the step that failed,
// which has only been warned about.
EFI_STATUS install_rng_seed();
