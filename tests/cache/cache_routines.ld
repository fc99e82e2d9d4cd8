/* The cache routines alone, in the order and sections of the boot image's
   code area, linked at the image's code start. */
OUTPUT_FORMAT("elf32-littlearm")
ENTRY(cache_op_dispatch)
SECTIONS
{
  . = 0x1000;
  .text.boot.3_cache_dispatch : { KEEP(*(.text.boot.3_cache_dispatch)) }
  .text.boot.4_cache_disable : { KEEP(*(.text.boot.4_cache_disable)) }
  .text.boot.5_cache_clean : { KEEP(*(.text.boot.5_cache_clean)) }
  .text.boot.8_cache_enable : { KEEP(*(.text.boot.8_cache_enable)) }
  /DISCARD/ : { *(.ARM.attributes) *(.note*) }
}
