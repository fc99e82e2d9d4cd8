/*
 * libfdt was built with the stack protector: its functions read
 * __stack_chk_guard through a slot of the global offset table. The slot holds
 * the guard's link-time address, which is right only once common_boot_path
 * has added the load offset. The UEFI road calls libfdt before that: it
 * points the slot at the guard's run-time address first and puts the
 * link-time address back before the re-entry, so that the fix-up, which adds
 * the offset to every slot alike, still comes out right. The legacy road
 * reads its tree with a reader of its own and never calls libfdt.
 */
	.section .text.stack_guard_slot, "ax"
	.arm

/* stack_guard_slot_set_runtime: In: lr. Changes: r0-r2. AAPCS-compatible. */
	.global	stack_guard_slot_set_runtime
	.type	stack_guard_slot_set_runtime, %function
stack_guard_slot_set_runtime:
	ldr	r2, guard_distance
.Lguard_base:
	add	r2, pc, r2
	b	store_guard_slot
	.size	stack_guard_slot_set_runtime, . - stack_guard_slot_set_runtime

/* stack_guard_slot_set_link: In: lr. Changes: r0-r2. AAPCS-compatible. */
	.global	stack_guard_slot_set_link
	.type	stack_guard_slot_set_link, %function
stack_guard_slot_set_link:
	ldr	r2, stack_guard_link_address
	.size	stack_guard_slot_set_link, . - stack_guard_slot_set_link

/* r2 = value for the slot. */
store_guard_slot:
	ldr	r0, got_origin_distance
.Lgot_base:
	add	r0, pc, r0
	ldr	r1, guard_slot_offset
	str	r2, [r0, r1]
	mov	pc, lr

got_origin_distance:
	.word	_GLOBAL_OFFSET_TABLE_ - (.Lgot_base + 8)
guard_slot_offset:
	.word	__stack_chk_guard(GOT)
guard_distance:
	.word	__stack_chk_guard - (.Lguard_base + 8)
	/* The one absolute address outside the GOT and fixup_record: it must
	   stay the link-time value, whatever the load address. */
	.global	stack_guard_link_address
stack_guard_link_address:
	.word	__stack_chk_guard

/* The guard itself: a fixed canary, in the writable data. */
	.section .data.stack_guard, "aw"
	.balign	4
	.global	__stack_chk_guard
__stack_chk_guard:
	.word	0x5e11f0a7
