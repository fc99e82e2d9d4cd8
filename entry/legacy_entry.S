/*
 * legacy_entry: where a boot loader starts the image (through the header's
 * branch at 0x20). ARM state, MMU and data cache off, any mode; r1 = machine
 * type, r2 = boot-data address (ATAG list or device tree, possibly 0); every
 * other register is ignored.
 *
 * It records the boot mode, in HYP mode moves the image to a 32-byte
 * boundary, drops to SVC mode with IRQ and FIQ masked (via the HYP stub
 * after a HYP-mode boot), picks the kernel execution address
 * from the memory start checked against the device tree, turns the caches on
 * at once unless the page directory could fall on the image, and goes on at
 * relocation_restart with:
 *   r4 = kernel execution address, bit 0 = caches-deferred flag
 *   r7 = machine type, r8 = boot-data address, SPSR_svc = boot mode
 * This code runs once and is not copied by the self-relocation.
 */
#include "entry/arm_modes.h"

	.section .text.boot.0_legacy_entry, "ax"
	.arm
	.global	legacy_entry
	.type	legacy_entry, %function
legacy_entry:
	mrs	r5, cpsr		@ the boot mode, before anything changes it
	and	r0, r5, #PSR_MODE_MASK
	teq	r0, #PSR_MODE_HYP
	bne	.Laligned_for_hyp

	/*
	 * HYP mode only. The HYP vector base takes only 32-byte aligned
	 * tables, and the loader may have placed the image at any word: move
	 * everything from .Laligned_for_hyp on down to the 32-byte boundary
	 * below it, so that the image runs from there on as if loaded there.
	 * The bytes it moves over are the padding below .Laligned_for_hyp.
	 * MMU and data cache are off; r1, r2 and r5 are kept.
	 */
	.arch	armv7-a
	adr	r0, .Laligned_for_hyp	@ source
	bic	r3, r0, #0x1f		@ destination
	teq	r0, r3
	beq	.Laligned_for_hyp	@ loaded on a 32-byte boundary
	ldr	lr, moved_length
	add	lr, r0, lr		@ source end
1:	ldmia	r0!, {r4, r6-r12}	@ upwards: the destination lies below
	stmia	r3!, {r4, r6-r12}
	cmp	r0, lr
	blo	1b
	dsb
	mcr	p15, 0, r0, c7, c5, 0	@ ICIALLU: no stale code
	dsb
	isb
	adr	r0, .Laligned_for_hyp
	bic	r0, r0, #0x1f
	mov	pc, r0			@ go on in the moved image
moved_length:
	.word	image_end - .Laligned_for_hyp
	.arch	armv4
	/* A whole 32-byte block of padding: the move writes over up to 28
	   bytes below .Laligned_for_hyp. */
	.balignl 32, 0xe1a00000
	.rept	8
	mov	r0, r0
	.endr

.Laligned_for_hyp:
	bl	install_hyp_stub	@ changes r4 and r7 only
	mov	r7, r1
	mov	r8, r2

	tst	r5, #3			@ mode bits 1:0 clear: User mode, the
	bne	1f			@ only mode without privileges
	mov	r0, #0x17		@ ask a debug monitor for SVC mode
	svc	0x123456
1:	bl	enter_svc_mode
	msr	spsr_cxsf, r5

	mov	r0, pc
	and	r0, r0, #0xf8000000	@ calculated memory start: 128 MiB below us
	ldr	r1, layout_offsets_distance
.Llayout_base:
	add	r1, pc, r1		@ run-time address of layout_offsets
	ldr	r2, [r1]
	add	sp, r1, r2		@ boot stack top

	mov	r1, r8
	bl	validate_memory_start	@ r0 = calculated start, r1 = boot data
	add	r4, r0, #TEXT_OFFSET

	/*
	 * The page directory goes in the 16 KiB below r4. With r4 at or below
	 * the running code, or past the image, its stack, its heap and that
	 * table, it cannot hit code that still has to run; in between the caches
	 * wait until the bss has been cleared in the image's final place.
	 */
	ldr	r0, early_cache_threshold
.Lthreshold_base:
	add	r0, pc, r0		@ T = bss end + 1 MiB + 16 KiB - 8
	mov	r1, pc			@ P
	cmp	r1, r4			@ P < r4 ...
	cmplo	r4, r0			@ ... and r4 < T: defer
	orrlo	r4, r4, #1
	blhs	caches_enable
	b	relocation_restart

layout_offsets_distance:
	.word	layout_offsets - (.Llayout_base + 8)
early_cache_threshold:
	.word	bss_end + 0x103ff8 - (.Lthreshold_base + 8)
	.size	legacy_entry, . - legacy_entry

/*
 * enter_svc_mode: switch to SVC mode with IRQ and FIQ masked and the Thumb
 * bit clear. From HYP mode this is an exception return that also masks
 * asynchronous aborts; in any other mode only the control field of the CPSR
 * is written, so A and the higher bits stay.
 * In: lr. Changes: r0, r3. Returns in SVC mode (lr is banked, so the return
 * address travels in r3).
 */
	.global	enter_svc_mode
	.type	enter_svc_mode, %function
enter_svc_mode:
	.arch	armv7-a
	.arch_extension virt
	mov	r3, lr
	mrs	r0, cpsr
	bic	r0, r0, #0xff
	orr	r0, r0, #(PSR_MODE_SVC | PSR_I_BIT | PSR_F_BIT)
	mrs	lr, cpsr
	and	lr, lr, #PSR_MODE_MASK
	teq	lr, #PSR_MODE_HYP
	msrne	cpsr_c, r0
	movne	pc, r3
	orr	r0, r0, #PSR_A_BIT
	msr	spsr_cxsf, r0		@ SPSR_hyp: banked access is not allowed from HYP itself
	msr	elr_hyp, r3
	eret
	.size	enter_svc_mode, . - enter_svc_mode
