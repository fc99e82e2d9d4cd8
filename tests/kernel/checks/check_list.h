// The test kernel's checks, in the order in which their fields appear in the
// report line. To add one: write checks/<name>.cpp defining
//   void check_<name>(ReportLine &report, const EntryState &state)
// that appends its key=value fields, and add VELTO_KERNEL_CHECK(<name>)
// here. Checks run on the kernel's stack with the MMU off; they may read any
// memory but write none outside their own frame (the one device register
// written is the selector of QEMU's firmware-configuration device, in
// screen_info).
VELTO_KERNEL_CHECK(entry_registers)
VELTO_KERNEL_CHECK(processor_id)
VELTO_KERNEL_CHECK(hyp_registers)
VELTO_KERNEL_CHECK(image_checksum)
VELTO_KERNEL_CHECK(boot_data)
VELTO_KERNEL_CHECK(page_directory)
VELTO_KERNEL_CHECK(rng_seed)
VELTO_KERNEL_CHECK(tpm_event_log)
VELTO_KERNEL_CHECK(pci_bus_master)
VELTO_KERNEL_CHECK(initrd)
VELTO_KERNEL_CHECK(tree_marker)
VELTO_KERNEL_CHECK(screen_info)
VELTO_KERNEL_CHECK(uefi_chosen)
VELTO_KERNEL_CHECK(uefi_memory_map)
VELTO_KERNEL_CHECK(uefi_config_tables)
