/*
 * uefi_reentry: where the UEFI road joins the entry code, after
 * ExitBootServices. Called once, never returns.
 * In:  r0 = kernel execution address (a 2 MiB boundary + 0x8000),
 *      r1 = device tree for the kernel, r2 = its total size;
 *      the firmware's mode, translation state, interrupts and stack.
 * Out: common_boot_path with r4 (bit 0 = caches-deferred flag),
 *      r7 = MACHINE_TYPE_UEFI, r8 = device tree, sp = boot stack top and
 *      the boot mode in the SPSR of the current mode.
 */
#include "entry/arm_modes.h"

	.section .text.boot.7_uefi_reentry, "ax"
	.arm
	.arch	armv7-a
	.arch_extension virt
	.global	uefi_reentry
	.type	uefi_reentry, %function
uefi_reentry:
	mov	r4, r0
	mov	r8, r1
	mov	r5, r2			@ kept by caches_clean_range

	/* The code that may run with the MMU off, from the dispatcher to the
	   end of this routine, goes to memory first. */
	ldr	r0, stretch_start_distance
.Lstretch_base:
	add	r0, pc, r0
	adr	r1, uefi_reentry_end
	bl	caches_clean_range

	mrs	r0, cpsr
	msr	spsr_cxsf, r0		@ the boot mode
	and	r1, r0, #PSR_MODE_MASK
	teq	r1, #PSR_MODE_HYP
	beq	1f
	mrc	p15, 0, r1, c1, c0, 0	@ SVC: the firmware's MMU on? Then keep
	tst	r1, #1			@ its mapping; else build our own after
	orreq	r4, r4, #1		@ the bss clear
	b	3f

1:	mrc	p15, 4, r1, c1, c0, 0	@ HSCTLR
	tst	r1, #1
	beq	2f
	/* HYP MMU on: stay in HYP mode on the firmware's mapping until the
	   final hypercall, taken at slot 2 of the kernel-entry vectors. */
	bic	r1, r1, #(1 << 30)	@ TE: take HYP exceptions in ARM state
	mcr	p15, 4, r1, c1, c0, 0
	ldr	r1, hyp_vectors_distance
.Lvectors_base:
	add	r1, pc, r1
	mcr	p15, 4, r1, c12, c0, 0	@ HVBAR
	isb
	b	3f

	/* HYP MMU off: leave HYP mode through the stub, as a legacy HYP boot
	   does. install_hyp_stub uses r4 and r7, so r4 waits in r6. */
2:	mov	r6, r4
	bl	install_hyp_stub
	mov	r4, r6
	bl	enter_svc_mode
	mov	r0, #PSR_MODE_HYP
	msr	spsr_cxsf, r0
	orr	r4, r4, #1

3:	mov	r0, r8
	add	r1, r8, r5
	bl	caches_clean_range	@ the device tree

	ldr	r0, stack_top_distance
.Lstack_base:
	add	sp, pc, r0
	mvn	r7, #0			@ MACHINE_TYPE_UEFI
	b	common_boot_path
uefi_reentry_end:
	.size	uefi_reentry, . - uefi_reentry

stack_top_distance:
	.word	boot_stack_top - (.Lstack_base + 8)
stretch_start_distance:
	.word	cache_op_dispatch - (.Lstretch_base + 8)
hyp_vectors_distance:
	.word	kernel_entry_hyp_vectors - (.Lvectors_base + 8)
