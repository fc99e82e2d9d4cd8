/*
 * common_boot_path: the shared tail of both roads. Fixes up the global
 * offset table for the place where the image runs, clears the bss, turns the
 * caches on if they were deferred, decompresses the kernel to r4, cleans it
 * to memory, turns MMU and data cache off and enters the kernel, from HYP
 * mode after a HYP-mode boot. Never returns.
 * In:  r4 = kernel execution address, bit 0 = caches-deferred flag
 *      r7 = machine type, r8 = boot-data address, sp = boot stack top
 *      SPSR of the current mode = the boot mode
 */
#include "entry/arm_modes.h"

	.section .text.boot.2_common_boot_path, "ax"
	.arm
	.global	common_boot_path
	.type	common_boot_path, %function
common_boot_path:
	adr	r0, fixup_record
	ldmia	r0, {r1, r2, r3, r5, r6}	@ link-time: record, bss, got
	subs	r0, r0, r1			@ load offset
	beq	2f
	add	r2, r2, r0
	add	r3, r3, r0
	add	r5, r5, r0
	add	r6, r6, r0
1:	ldr	r1, [r5]
	add	r1, r1, r0
	str	r1, [r5], #4
	cmp	r5, r6
	blo	1b

	/* Four words per step; the last one may run up to 12 bytes into the
	   boot stack's lowest bytes, which hold nothing yet. */
2:	mov	r0, #0
	mov	r1, #0
	mov	r5, #0
	mov	r6, #0
3:	stmia	r2!, {r0, r1, r5, r6}
	cmp	r2, r3
	blo	3b

	tst	r4, #1
	bic	r4, r4, #1
	blne	caches_enable

	mov	r0, r4
	mov	r1, sp
	ldr	r2, heap_end_distance
.Lheap_end_base:
	add	r2, pc, r2		@ sp + BOOT_HEAP_SIZE, as linked
	mov	r3, r7
	bl	decompress_kernel_image		@ returns only on success

	bl	read_kernel_size
	add	r1, r4, r0
	mov	r0, r4
	bl	caches_clean_range		@ the kernel's bytes to memory
	bl	caches_disable

	mrs	r0, spsr
	and	r0, r0, #PSR_MODE_MASK
	teq	r0, #PSR_MODE_HYP
	bne	kernel_jump
	/*
	 * From SVC mode the stub points HYP at the kernel-entry vectors and the
	 * second hypercall traps to their slot 5; from HYP mode (the firmware's
	 * HYP MMU still on) the first hypercall is taken at slot 2 already.
	 */
	ldr	r0, hyp_vectors_distance
.Lvectors_base:
	add	r0, pc, r0
	bl	hyp_call_set_vector_base
	.arch	armv7-a
	.arch_extension virt
	hvc	#0
	b	.

heap_end_distance:
	.word	boot_heap_end - (.Lheap_end_base + 8)
hyp_vectors_distance:
	.word	kernel_entry_hyp_vectors - (.Lvectors_base + 8)

	/* Link-time addresses; the first gives the load offset. */
fixup_record:
	.word	fixup_record
	.word	bss_start
	.word	bss_end
	.word	got_start
	.word	got_end
	.size	common_boot_path, . - common_boot_path

/*
 * read_kernel_size: the decompressed kernel's size from the size word behind
 * the payload. The word lies at an unaligned address, so it is read byte by
 * byte. Runs anywhere: the size word is reached relative to the PC.
 * In:      lr = return address.
 * Out:     r0 = the size.
 * Changes: r1, r12. Keeps everything else; writes no memory.
 */
	.global	read_kernel_size
	.type	read_kernel_size, %function
read_kernel_size:
	ldr	r1, size_word_distance
.Lsize_base:
	add	r1, pc, r1
	ldrb	r0, [r1]
	ldrb	r12, [r1, #1]
	orr	r0, r0, r12, lsl #8
	ldrb	r12, [r1, #2]
	orr	r0, r0, r12, lsl #16
	ldrb	r12, [r1, #3]
	orr	r0, r0, r12, lsl #24
	mov	pc, lr
size_word_distance:
	.word	size_word - (.Lsize_base + 8)
	.size	read_kernel_size, . - read_kernel_size

/*
 * read_kernel_bss_size: the kernel's zero-initialised size from the
 * extension table's KLSZ entry. Runs anywhere: the table is reached relative
 * to the PC. Outside the common boot path's section, so that the code that
 * self-relocation keeps running stays where it is.
 * In:      lr = return address.
 * Out:     r0 = the size.
 * Changes: nothing else; writes no memory.
 */
	.section .text.read_kernel_bss_size, "ax"
	.global	read_kernel_bss_size
	.type	read_kernel_bss_size, %function
read_kernel_bss_size:
	ldr	r0, bss_size_word_distance
.Lbss_size_base:
	add	r0, pc, r0
	ldr	r0, [r0]
	mov	pc, lr
bss_size_word_distance:
	.word	kernel_bss_size_word - (.Lbss_size_base + 8)
	.size	read_kernel_bss_size, . - read_kernel_bss_size
