/*
 * A small legacy road for the ARMv4 check, linked at 0x1000: each routine
 * named newer_* holds one newer instruction that the road reaches in one of
 * the ways the check follows; each routine named kept_* holds newer
 * instructions behind a choice the check must respect, or is never reached.
 * Built with WITHOUT_NEWER, the road reaches no newer_* routine, and the
 * routines that reach newer code by computed branches hold ARMv4 code in
 * its place (PLANTED), so the same ways must pass; the branch the check
 * cannot follow (unfollowed_*) is left off the road.
 */
	.syntax	unified
	.arm
	.arch	armv7-a
	.arch_extension virt
	.arch_extension sec
	.fpu	vfpv2
	.text

#ifdef WITHOUT_NEWER
#define PLANTED(...)	mov r0, r0
#else
#define PLANTED(...)	__VA_ARGS__
#endif

	.global	legacy_entry
	.type	legacy_entry, %function
legacy_entry:
	bl	shared_after_the_hyp_test	@ queued first, so read after the HYP way
	bl	kept_hyp_only_tail		@ a HYP guard that returns on NE
	bl	kept_hyp_branch			@ a HYP guard that branches on EQ
	bl	newer_after_the_hyp_test
	bl	cache_op_dispatch
	bl	newer_after_a_register_call
	bl	newer_after_a_loaded_call
	bl	jump_to_an_adr
	bl	jump_through_offsets
	bl	jump_through_addresses
	bl	newer_vfp
	bl	restart_in_a_copy
	bl	restart_in_a_copy_by_register
	bl	kept_vectors_address
#ifdef WITHOUT_NEWER
	b	.
#else
	bl	unfollowed_computed_branch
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

/* The return point of a call through a register, and of one through memory. */
	.type	newer_after_a_register_call, %function
newer_after_a_register_call:
	mov	r12, lr
	mov	lr, pc
	mov	pc, r3
	PLANTED(clz r0, r0)
	mov	pc, r12
	.size	newer_after_a_register_call, . - newer_after_a_register_call

	.type	newer_after_a_loaded_call, %function
newer_after_a_loaded_call:
	mov	r12, lr
	mov	lr, pc
	ldr	pc, [r3]
	PLANTED(ldrd r0, r1, [r2])
	mov	pc, r12
	.size	newer_after_a_loaded_call, . - newer_after_a_loaded_call

/* An address taken with adr, and a jump to it. */
	.type	jump_to_an_adr, %function
jump_to_an_adr:
	adr	r0, newer_adr_target
	mov	pc, r0
	.size	jump_to_an_adr, . - jump_to_an_adr

	.type	newer_adr_target, %function
newer_adr_target:
	PLANTED(strd r0, r1, [r2])
	mov	pc, lr
	.size	newer_adr_target, . - newer_adr_target

/* A table of offsets from its own start, in the same section: no relocation. */
	.type	jump_through_offsets, %function
jump_through_offsets:
	adr	r1, case_offsets
	ldr	r2, [r1, r0, lsl #2]
	add	pc, r1, r2
case_offsets:
	.word	plain_offset_case - case_offsets
	.word	newer_offset_case - case_offsets
	.size	jump_through_offsets, . - jump_through_offsets

/* A table of absolute addresses, loaded straight into the PC. */
	.type	jump_through_addresses, %function
jump_through_addresses:
	adr	r1, case_addresses
	ldr	pc, [r1, r0, lsl #2]
case_addresses:
	.word	plain_offset_case
	.word	newer_address_case
	.size	jump_through_addresses, . - jump_through_addresses

	.type	newer_address_case, %function
newer_address_case:
	PLANTED(smc #0)
	mov	pc, lr
	.size	newer_address_case, . - newer_address_case

	.type	plain_offset_case, %function
plain_offset_case:
	mov	pc, lr
	.size	plain_offset_case, . - plain_offset_case

	.type	newer_offset_case, %function
newer_offset_case:
	PLANTED(rev r0, r0)
	mov	pc, lr
	.size	newer_offset_case, . - newer_offset_case

	.type	newer_vfp, %function
newer_vfp:
	PLANTED(vadd.f32 s0, s0, s1)
	mov	pc, lr
	.size	newer_vfp, . - newer_vfp

/*
 * After the mode test the first way reaches the shared part with Z meaning
 * HYP mode; the plain call from legacy_entry reaches the same instructions
 * without it, and then the conditional one runs on any core.
 */
	.type	newer_after_the_hyp_test, %function
newer_after_the_hyp_test:
	mrs	r0, cpsr
	and	r0, r0, #0x1f
	teq	r0, #0x1a
shared_after_the_hyp_test:
	mov	r1, r1
	PLANTED(clzeq r1, r1)
	mov	pc, lr
	.size	newer_after_the_hyp_test, . - newer_after_the_hyp_test

/* The self-relocation's way back: its own start, in a moved copy. */
	.type	restart_in_a_copy, %function
restart_in_a_copy:
	teq	r6, #0
	moveq	pc, lr
	adr	r0, restart_in_a_copy
	add	pc, r0, r6
	.size	restart_in_a_copy, . - restart_in_a_copy

	.type	restart_in_a_copy_by_register, %function
restart_in_a_copy_by_register:
	teq	r6, #0
	moveq	pc, lr
	adr	r0, restart_in_a_copy_by_register
	add	r0, r0, r6
	mov	pc, r0
	.size	restart_in_a_copy_by_register, . - restart_in_a_copy_by_register

/* A HYP vector table's address, taken on a plain way, and handed on. */
	.type	kept_vectors_address, %function
kept_vectors_address:
	adr	r0, kept_hyp_vectors
	mov	pc, lr
	.size	kept_vectors_address, . - kept_vectors_address

	.balign	32
kept_hyp_vectors:				@ every slot to the handler
	.rept	8
	b	kept_hyp_trap
	.endr

	.type	kept_hyp_trap, %function
kept_hyp_trap:
	eret
	.size	kept_hyp_trap, . - kept_hyp_trap

/* A jump into a ladder of branches by a computed index: not followed. */
	.type	unfollowed_computed_branch, %function
unfollowed_computed_branch:
	adr	r0, 1f
	add	r0, r0, r1, lsl #2
	.global	unfollowed_jump
unfollowed_jump:
	mov	pc, r0
1:	b	plain_offset_case
	b	newer_offset_case
	.size	unfollowed_computed_branch, . - unfollowed_computed_branch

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
