// The random seed table for the kernel: fresh bytes from the firmware's
// generator, with an earlier loader's seed carried along behind them.
#include "uefi/features/rng_seed.h"

#include "lib/string_routines.h"
#include "uefi/console/log.h"
#include "uefi/efi/memory.h"
#include "uefi/efi/rng.h"
#include "uefi/config_tables.h"
#include "uefi/system_table.h"

namespace {

struct RandomSeedTable {
  UINT32 size;
  UINT8 seed[];
};

// Fills `destination` with fresh bytes: raw entropy where the generator
// offers it, its default algorithm otherwise.
EFI_STATUS get_fresh_bytes(EFI_RNG_PROTOCOL *rng, UINT8 *destination) {
  EFI_STATUS status = rng->GetRNG(rng, &EFI_RNG_ALGORITHM_RAW, RNG_SEED_FRESH_BYTES, destination);
  if (status == EFI_UNSUPPORTED) {
    status = rng->GetRNG(rng, nullptr, RNG_SEED_FRESH_BYTES, destination);
  }
  return status;
}

}  // namespace

EFI_STATUS install_rng_seed() {
  EFI_BOOT_SERVICES *boot = system_table->BootServices;
  EFI_RNG_PROTOCOL *rng = nullptr;
  EFI_STATUS status =
      boot->LocateProtocol(&EFI_RNG_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID **>(&rng));
  if (status != EFI_SUCCESS) {
    return status;
  }

  RandomSeedTable *earlier =
      static_cast<RandomSeedTable *>(find_config_table(VELTO_EFI_RANDOM_SEED_TABLE_GUID));
  const UINT32 carried =
      earlier != nullptr && earlier->size <= RNG_SEED_EARLIER_LIMIT ? earlier->size : 0;
  const UINT32 table_size = RNG_SEED_TABLE_HEADER + RNG_SEED_FRESH_BYTES + carried;

  RandomSeedTable *table = nullptr;
  status = boot->AllocatePool(EfiACPIReclaimMemory, table_size, reinterpret_cast<VOID **>(&table));
  if (status != EFI_SUCCESS) {
    log_print(LOG_WARNING "WARNING: Failed to allocate memory for RNG seed.\n");
  } else {
    status = get_fresh_bytes(rng, table->seed);
    if (status == EFI_SUCCESS) {
      table->size = RNG_SEED_FRESH_BYTES + carried;
      if (carried != 0) {
        memcpy(table->seed + RNG_SEED_FRESH_BYTES, earlier->seed, carried);
      }
      status = boot->InstallConfigurationTable(&VELTO_EFI_RANDOM_SEED_TABLE_GUID, table);
    }
    if (status == EFI_SUCCESS) {
      // The carried bytes now live only in the new table.
      if (carried != 0) {
        memset(earlier->seed, 0, carried);
        boot->FreePool(earlier);
      }
      return EFI_SUCCESS;
    }
    memset(table, 0, table_size);
    boot->FreePool(table);
    log_print(LOG_WARNING "WARNING: Failed to obtain seed from EFI_RNG_PROTOCOL\n");
  }
  if (earlier != nullptr) {
    log_print(LOG_WARNING "WARNING: Retaining bootloader-supplied seed only");
  }
  return status;
}
