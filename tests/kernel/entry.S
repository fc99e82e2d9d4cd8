// Test kernel entry: the first bytes of the image. It runs at whatever
// address it was placed, in whatever mode it was entered, with the MMU off,
// on every core from ARMv4 on: ARM state, ARMv4 instructions, and every
// address taken relative to the program counter.

#include "tests/kernel/test_kernel_header.h"

        .syntax unified
        .arm
        .section .text.entry, "ax"

        .global _start
_start:
        b       test_kernel_entry
        .word   TEST_KERNEL_MAGIC
header_image_size:
        .word   test_kernel_linked_end - _start   // the sizing tool rewrites it
        .word   0                                 // checksum, stored by the sizing tool
header_linked_size:
        .word   test_kernel_linked_end - _start

// Takes: r0, r1, r2 and the CPSR as the boot program (or QEMU's loader) left
//        them; any mode, MMU off.
// Changes: everything; never returns.
// The stack is the zero-initialised area right above the image (image size
// + TEST_KERNEL_STACK_SIZE); nothing outside the image and that area is
// written, so a page directory or boot data below the kernel stay intact.
// A header image size that is misaligned, smaller than the linked size or
// beyond TEST_KERNEL_MAX_IMAGE_SIZE is handed on as 0, and the stack then
// goes above the linked part.
test_kernel_entry:
        mrs     r3, cpsr
        adr     r4, _start
        ldr     r5, header_image_size
        ldr     r6, header_linked_size
        tst     r5, #(TEST_KERNEL_SIZE_ALIGN - 1)
        movne   r5, #0
        cmp     r5, r6
        movlo   r5, #0
        cmp     r5, #TEST_KERNEL_MAX_IMAGE_SIZE
        movhi   r5, #0
        movs    r7, r5
        moveq   r7, r6
        add     sp, r4, r7
        add     sp, sp, #TEST_KERNEL_STACK_SIZE
        sub     sp, sp, #24             // an EntryState; sp stays 8-byte aligned
        stmia   sp, {r0-r5}
        mov     r0, sp
        bl      test_kernel_main
1:      b       1b
