#include "uefi/cpu_state.h"

#include "uefi/console/log.h"
#include "uefi/cpu_registers.h"
#include "uefi/system_table.h"

// Kept with the other globals of the UEFI road in the writable data.
CpuStateTable *cpu_state_table = nullptr;

namespace {

// VMSA support of ID_MMFR0 bits 3:0, a signed 4-bit field; from 5 on the
// Long-descriptor translation table format is there.
constexpr int32_t VMSA_WITH_LONG_DESCRIPTORS = 5;

int32_t vmsa_support(uint32_t id_mmfr0) {
  int32_t field = static_cast<int32_t>(id_mmfr0 & 0xf);
  return field >= 8 ? field - 16 : field;
}

}  // namespace

EFI_STATUS check_cpu_state() {
  const uint32_t cpsr = read_cpsr();
  const uint32_t control = read_control_register(cpsr);
  log_print(LOG_INFO "Entering in %s mode with MMU %sabled\n", is_hyp_mode(cpsr) ? "HYP" : "SVC",
            (control & 1) ? "en" : "dis");

  EFI_BOOT_SERVICES *boot = system_table->BootServices;
  VOID *pool;
  EFI_STATUS status = boot->AllocatePool(EfiLoaderData, sizeof(CpuStateTable), &pool);
  if (status != EFI_SUCCESS) {
    log_print(LOG_ERROR "ERROR: allocate_pool() failed\n");
    return status;
  }
  CpuStateTable *table = static_cast<CpuStateTable *>(pool);
  table->cpsr_at_entry = cpsr;
  table->control_at_entry = control;
  cpu_state_table = table;

  status = boot->InstallConfigurationTable(&VELTO_EFI_ARM_CPU_STATE_TABLE_GUID, table);
  if (status != EFI_SUCCESS) {
    log_print(LOG_ERROR "ERROR: install_configuration_table() failed\n");
    boot->FreePool(table);
    cpu_state_table = nullptr;
    return status;
  }

  if (vmsa_support(read_id_mmfr0()) < VMSA_WITH_LONG_DESCRIPTORS) {
    log_print(LOG_ERROR "ERROR: This LPAE kernel is not supported by your CPU\n");
    boot->InstallConfigurationTable(&VELTO_EFI_ARM_CPU_STATE_TABLE_GUID, nullptr);
    boot->FreePool(table);
    cpu_state_table = nullptr;
    return EFI_UNSUPPORTED;
  }
  return EFI_SUCCESS;
}

void record_cpu_state_after_exit() {
  const uint32_t cpsr = read_cpsr();
  cpu_state_table->cpsr_after_exit = cpsr;
  cpu_state_table->control_after_exit = read_control_register(cpsr);
}
