/*
 * relocation_restart: decides whether the decompressed kernel would
 * overwrite code that still has to run and, if so, copies the image past the
 * kernel's end and starts again here in the copy. Entered from legacy_entry
 * and, once, in the copy.
 * In:  r4 = kernel execution address (bit 0 caches-deferred flag),
 *      r7 = machine type, r8 = boot-data address, SPSR_svc = boot mode.
 * Out: branch to common_boot_path with r4, r7, r8, SPSR as they came and
 *      sp = the boot stack's top.
 * The copy starts at the 32-byte boundary at or below this routine's run-time
 * address (the loader may place the image at any word), so every byte keeps
 * its address modulo 32 and the HYP vector tables stay as aligned as they were.
 */
#include "entry/arm_modes.h"

	.section .text.boot.1_relocation_restart, "ax"
	.arm
	.global	relocation_restart
	.type	relocation_restart, %function
	.balign	32
relocation_restart:
	adr	r0, layout_offsets
	ldmia	r0, {r1, r2}
	add	sp, r0, r1		@ boot stack top
	add	r10, r0, r2		@ end of the loadable image

	bl	read_kernel_size
	mov	r5, r0			@ r5 = decompressed kernel size

	add	r0, sp, #(BOOT_HEAP_SIZE + PAGE_DIRECTORY_SIZE)
	cmp	r4, r0			@ kernel and page directory lie above
	bhs	common_boot_path	@ the image, its stack and its heap
	add	r0, r4, r5
	ldr	r1, common_boot_path_distance
.Lcommon_base:
	add	r1, pc, r1
	cmp	r0, r1			@ kernel ends before any code that
	bls	common_boot_path	@ still has to run

	add	r11, r4, r5
	add	r11, r11, #0x900
	bic	r11, r11, #0xff		@ destination, past the kernel's end
	adr	r9, relocation_restart
	bic	r9, r9, #0x1f		@ source: the restart point's 32-byte
					@ boundary, where the image was loaded

	mrs	r0, spsr
	and	r0, r0, #PSR_MODE_MASK
	teq	r0, #PSR_MODE_HYP	@ the stub must answer from the copy
	bne	1f			@ once the copy is made
	ldr	r0, hyp_stub_distance
.Lstub_base:
	add	r0, pc, r0
	sub	r0, r0, r9
	add	r0, r0, r11
	bl	hyp_call_set_vector_base	@ changes r0 and r1

1:	sub	r10, r10, r9
	add	r10, r10, #31
	bic	r10, r10, #31		@ length, whole 32-byte blocks
	add	r11, r11, r10		@ destination end
	add	r10, r9, r10		@ source end
	/* Backwards: the destination lies above the source. */
2:	ldmdb	r10!, {r0-r3, r5, r6, r12, lr}
	stmdb	r11!, {r0-r3, r5, r6, r12, lr}
	cmp	r10, r9
	bhi	2b

	sub	r6, r11, r9		@ offset; survives caches_clean_range
	mov	r0, r11
	add	r1, sp, r6		@ the copy up to its boot stack's top
	bl	caches_clean_range
	adr	r0, relocation_restart
	add	pc, r0, r6		@ restart in the copy

	/* Distances from here to the boot stack's top and to the end of the
	   loadable image. */
	.global	layout_offsets
layout_offsets:
	.word	boot_stack_top - layout_offsets
	.word	image_end - layout_offsets
common_boot_path_distance:
	.word	common_boot_path - (.Lcommon_base + 8)
hyp_stub_distance:
	.word	hyp_stub_table - (.Lstub_base + 8)
	.size	relocation_restart, . - relocation_restart
