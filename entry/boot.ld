/*
 * Link layout of the boot image. The image is linked at 0 and runs at any
 * address: every offset here is at once a link address, a file offset and a
 * PE relative virtual address.
 */
OUTPUT_FORMAT("elf32-littlearm")
OUTPUT_ARCH(arm)
ENTRY(legacy_entry)

BOOT_STACK_SIZE = 0x1000;
/* The image builder can link a smaller heap into a test image, to show the
   failure when the decoder's state does not fit. */
BOOT_HEAP_SIZE = DEFINED(test_boot_heap_size) ? test_boot_heap_size : 0x10000;
TEXT_OFFSET = 0x8000;
/* The kernel's own zero-initialised size, for the extension table; the image
   builder passes the real value with --defsym. */
PROVIDE(kernel_bss_size = 0);

SECTIONS
{
  . = 0;
  .head : { KEEP(*(.head)) }

  . = 0x1000;
  /*
   * The entry code comes first, in a fixed order: self-relocation copies from
   * the restart point on, the routines that still run from the old place
   * during the copy must lie close behind common_boot_path, and the UEFI
   * re-entry cleans one stretch from cache_op_dispatch to its own end.
   * Gaps (the HYP vector tables are 32-byte aligned) are ARM no-ops. ld
   * writes a fill pattern most significant byte first, so the no-op word
   * 0xe1a00000 of this little-endian image is given byte-reversed.
   */
  .text : {
    KEEP(*(.text.boot.0_legacy_entry))
    KEEP(*(.text.boot.1_relocation_restart))
    common_boot_path_section = .;
    KEEP(*(.text.boot.2_common_boot_path))
    cache_op_stretch_start = .;
    KEEP(*(.text.boot.3_cache_dispatch))
    KEEP(*(.text.boot.4_cache_disable))
    KEEP(*(.text.boot.5_cache_clean))
    relocation_live_code_end = .;
    KEEP(*(.text.boot.6_kernel_handover))
    KEEP(*(.text.boot.7_uefi_reentry))
    KEEP(*(.text.boot.8_cache_enable))
    KEEP(*(.text.boot.9_hyp_stub))
    *(.text .text.*)
    code_end = .;
    . = ALIGN(4);
  } =0x0000a0e1

  .extension_table : ALIGN(4) { KEEP(*(.extension_table)) }
  .rodata : {
    rodata_start = .;
    *(.rodata .rodata.*)
    rodata_end = .;
  }

  /* The XZ stream and its size word, right behind the read-only data. */
  .payload : ALIGN(1) {
    payload_start = .;
    KEEP(*(.payload))
    payload_end = .;
  }
  size_word = payload_end - 4;

  . = ALIGN(0x1000);
  /*
   * The global offset table opens the writable data; common_boot_path adds
   * the load offset to every word from got_start to got_end. The three
   * reserved words of .got.plt come after that range: the image has no
   * dynamic linking, so they stay zero (the image builder checks that).
   */
  .data : {
    got_start = .;
    *(.got)
    got_end = .;
    got_plt_start = .;
    *(.got.plt)
    got_plt_end = .;
    *(.data .data.*)
    . = ALIGN(0x200);
  }
  image_end = .;

  .bss (NOLOAD) : ALIGN(8) {
    bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(8);
    bss_end = .;
  }
  boot_stack_top = bss_end + BOOT_STACK_SIZE;
  boot_heap_end = boot_stack_top + BOOT_HEAP_SIZE;

  /* PE/COFF sizes derived from the layout. */
  pe_text_size = ADDR(.data) - 0x1000;
  pe_data_start = ADDR(.data);
  pe_data_file_size = image_end - ADDR(.data);
  /* The image size covers the boot heap, so that a UEFI loader allocates
     those pages with the image: firmware that allocates from the top of
     memory places earlier allocations of its own right behind the image. */
  pe_image_size = ALIGN(boot_heap_end, 0x200);
  pe_data_virtual_size = pe_image_size - ADDR(.data);

  /DISCARD/ : { *(.ARM.exidx*) *(.ARM.extab*) *(.comment) *(.note*) *(.init_array*) *(.fini_array*) }
}

ASSERT(legacy_entry == 0x1000, "legacy_entry must be the first code, at 0x1000")
ASSERT(relocation_live_code_end <= common_boot_path + 0x802,
       "code that runs from the old place during self-relocation must end within 0x802 bytes of common_boot_path")
ASSERT(SIZEOF(.payload) > 4, "no payload")
