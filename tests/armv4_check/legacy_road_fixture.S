/*
 * A small legacy road for the ARMv4 check, linked at 0x1000: each routine
 * named newer_* holds one newer instruction that the road reaches in one of
 * the ways the check follows; each routine named kept_* holds newer
 * instructions behind a choice the check must respect, or is never reached.
 * Built with WITHOUT_NEWER, the road reaches no newer_* routine.
 */
	.syntax	unified
	.arm
	.arch	armv7-a
	.arch_extension virt
	.text

	.global	legacy_entry
	.type	legacy_entry, %function
legacy_entry:
	bl	kept_hyp_only_tail		@ a HYP guard that returns on NE
	bl	kept_hyp_branch			@ a HYP guard that branches on EQ
	bl	cache_op_dispatch
#ifdef WITHOUT_NEWER
	b	.
#else
	bl	newer_called
	bl	switch_on_r0
	ldr	r1, pointer_distance		@ an address taken: a pointer
	ldr	r2, thumb_distance
	b	newer_fallen_into
pointer_distance:
	.word	newer_pointed_to - .
thumb_distance:
	.word	newer_thumb_entry - .
#endif
	.size	legacy_entry, . - legacy_entry

	.type	newer_fallen_into, %function
newer_fallen_into:
	clz	r0, r0
	mov	pc, lr
	.size	newer_fallen_into, . - newer_fallen_into

	.type	newer_called, %function
newer_called:
	bx	lr
	.size	newer_called, . - newer_called

	.type	switch_on_r0, %function
switch_on_r0:
	cmp	r0, #1
	addls	pc, pc, r0, lsl #2
	b	2f
	b	1f
	b	newer_switch_case
1:	mov	pc, lr
2:	mov	pc, lr
	.size	switch_on_r0, . - switch_on_r0

	.type	newer_switch_case, %function
newer_switch_case:
	strd	r0, r1, [r2]
	mov	pc, lr
	.size	newer_switch_case, . - newer_switch_case

	/* In a section of its own, as the compiler places every function:
	   the distance to it is a relocation in the linked image. */
	.section .text.pointed_to, "ax"
	.type	newer_pointed_to, %function
newer_pointed_to:
	ldrex	r0, [r1]
	pld	[r0]
	mov	pc, lr
	.size	newer_pointed_to, . - newer_pointed_to
	.text

	.type	kept_hyp_only_tail, %function
kept_hyp_only_tail:
	mrs	r4, cpsr
	and	r4, r4, #0x1f
	teq	r4, #0x1a
	movne	pc, lr
	isb
	eret
	.size	kept_hyp_only_tail, . - kept_hyp_only_tail

	.type	kept_hyp_branch, %function
kept_hyp_branch:
	mrs	r0, spsr
	and	r0, r0, #0x1f
	teq	r0, #0x1a
	beq	kept_in_hyp_mode
	mov	pc, lr
	.size	kept_hyp_branch, . - kept_hyp_branch

	.type	kept_in_hyp_mode, %function
kept_in_hyp_mode:
	hvc	#0
	b	.
	.size	kept_in_hyp_mode, . - kept_in_hyp_mode

	.type	cache_op_dispatch, %function
cache_op_dispatch:
	adr	r12, processor_cache_table
	add	pc, r12, r3
	.size	cache_op_dispatch, . - cache_op_dispatch

	.macro	cache_row id, mask, enable
	.word	\id, \mask
	b	\enable
	mov	pc, lr
	mov	pc, lr
	.endm

	.type	processor_cache_table, %object
processor_cache_table:
	cache_row 0x41000000, 0xff00f000, kept_old_format
	cache_row 0x00007000, 0x0000f000, kept_old_format
#ifdef WITHOUT_NEWER
	cache_row 0x4401a100, 0xffffffe0, kept_old_format
#else
	cache_row 0x4401a100, 0xffffffe0, newer_for_an_armv4_row	/* SA-110 */
#endif
	cache_row 0x000f0000, 0x000f0000, kept_cpuid_scheme
	cache_row 0x00000000, 0x00000000, kept_old_format
	.size	processor_cache_table, . - processor_cache_table

	.type	kept_old_format, %function
kept_old_format:
	mov	pc, lr
	.size	kept_old_format, . - kept_old_format

	.type	newer_for_an_armv4_row, %function
newer_for_an_armv4_row:
	dsb
	mov	pc, lr
	.size	newer_for_an_armv4_row, . - newer_for_an_armv4_row

	.type	kept_cpuid_scheme, %function
kept_cpuid_scheme:
	dsb
	isb
	mov	pc, lr
	.size	kept_cpuid_scheme, . - kept_cpuid_scheme

	.type	kept_unreached, %function
kept_unreached:
	bx	lr
	.size	kept_unreached, . - kept_unreached

	.global	newer_thumb_entry
	.type	newer_thumb_entry, %function
	.thumb
newer_thumb_entry:
	bx	lr
	.size	newer_thumb_entry, . - newer_thumb_entry
