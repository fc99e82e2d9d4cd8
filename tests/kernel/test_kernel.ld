/*
 * Link layout of the test kernel: one block of code and constants linked at
 * 0 that runs at any address. The build links it a second time at another
 * base and requires the same bytes, which proves that nothing in it is an
 * absolute address. Writable data would be fine in principle, but the kernel
 * keeps all its state on the stack.
 */
OUTPUT_FORMAT("elf32-littlearm")
OUTPUT_ARCH(arm)
ENTRY(_start)

SECTIONS
{
  . = DEFINED(test_kernel_link_base) ? test_kernel_link_base : 0;
  .text : {
    KEEP(*(.text.entry))
    *(.text .text.*)
    *(.rodata .rodata.*)
    . = ALIGN(8);
    test_kernel_linked_end = .;
  }
  .data : { *(.data .data.* .bss .bss.* COMMON) }
  ASSERT(SIZEOF(.data) == 0, "the test kernel keeps no global state")
  .got : { *(.got .got.*) }
  ASSERT(SIZEOF(.got) == 0, "the test kernel must not use a global offset table")
  /DISCARD/ : { *(.ARM.exidx* .ARM.extab* .comment .note*) }
}
