/*
 * The HYP stub: what stays in HYP mode while the boot program runs in SVC
 * mode after a HYP-mode boot. Its trap slot answers hypercalls made from SVC
 * mode: r0 = number, r1 = argument, immediate 0; the result comes back in r0
 * and every other register keeps its value.
 */
#include "entry/arm_modes.h"

	.section .text.boot.9_hyp_stub, "ax"
	.arm
	.arch	armv7-a
	.arch_extension virt

/*
 * install_hyp_stub: in HYP mode, put the HYP registers into a neutral state
 * and point HVBAR at hyp_stub_table; outside HYP mode, return at once.
 * In: lr. Changes: r4 and r7 only (r0-r3 survive; callers rely on it).
 */
	.global	install_hyp_stub
	.type	install_hyp_stub, %function
install_hyp_stub:
	mrs	r4, cpsr
	and	r4, r4, #PSR_MODE_MASK
	teq	r4, #PSR_MODE_HYP
	movne	pc, lr

	adr	r4, hyp_stub_table
	mcr	p15, 4, r4, c12, c0, 0	@ HVBAR
	mov	r4, #0
	mcr	p15, 4, r4, c1, c1, 0	@ HCR: no traps of the lower modes
	mcr	p15, 4, r4, c1, c1, 2	@ HCPTR
	mcr	p15, 4, r4, c1, c1, 3	@ HSTR
	mcr	p15, 4, r4, c1, c0, 0	@ HSCTLR: HYP MMU and caches off
	mrc	p15, 4, r4, c1, c1, 1	@ HDCR: keep HPMN only
	and	r4, r4, #0x1f
	mcr	p15, 4, r4, c1, c1, 1

	mrc	p15, 0, r4, c1, c0, 0	@ SCTLR
	orr	r4, r4, #0x20		@ CP15 barriers on
	bic	r4, r4, #0x180		@ ITD, SED off
	bic	r4, r4, #0x180000	@ WXN, UWXN off
	mcr	p15, 0, r4, c1, c0, 0

	mrc	p15, 0, r4, c0, c0, 0	@ the lower modes see the real IDs
	mcr	p15, 4, r4, c0, c0, 0	@ VPIDR = MIDR
	mrc	p15, 0, r4, c0, c0, 5
	mcr	p15, 4, r4, c0, c0, 5	@ VMPIDR = MPIDR

	mrc	p15, 0, r4, c0, c1, 1	@ ID_PFR1: GIC system registers?
	tst	r4, #0xf0000000
	moveq	pc, lr
	mrc	p15, 4, r4, c12, c9, 5	@ ICC_HSRE
	orr	r4, r4, #0x9		@ SRE, and Enable for the lower modes
	mcr	p15, 4, r4, c12, c9, 5
	isb
	mrc	p15, 4, r4, c12, c9, 5
	tst	r4, #1
	movne	r4, #0
	mcrne	p15, 4, r4, c12, c11, 0	@ ICH_HCR: virtual interface off
	mov	pc, lr
	.size	install_hyp_stub, . - install_hyp_stub

/*
 * hyp_call_set_vector_base: HVBAR <- r0 through the hypercall
 * HYPCALL_SET_VECTOR_BASE. In: r0 = new vector base (a multiple of 32), lr.
 * Out: r0 = 0, r1 = the address. Changes nothing else.
 */
	.global	hyp_call_set_vector_base
	.type	hyp_call_set_vector_base, %function
hyp_call_set_vector_base:
	mov	r1, r0
	mov	r0, #HYPCALL_SET_VECTOR_BASE
	hvc	#0
	mov	pc, lr
	.size	hyp_call_set_vector_base, . - hyp_call_set_vector_base

	/* Padded with the ARM no-op of every core, as the link layout's gaps. */
	.balignl 32, 0xe1a00000
	.global	hyp_stub_table
hyp_stub_table:
	b	.			@ not used
	b	.			@ undefined instruction
	b	.			@ hypercall in HYP mode
	b	.			@ prefetch abort
	b	.			@ data abort
	b	hyp_trap_handler	@ HYP trap from a lower mode
	b	.			@ IRQ
	b	.			@ FIQ

	.type	hyp_trap_handler, %function
hyp_trap_handler:
	teq	r0, #HYPCALL_SET_VECTOR_BASE
	mcreq	p15, 4, r1, c12, c0, 0	@ HVBAR <- argument
	moveq	r0, #0
	ldrne	r0, unknown_hypercall_result
	eret
unknown_hypercall_result:
	.word	HYPCALL_UNKNOWN_RESULT
	.size	hyp_trap_handler, . - hyp_trap_handler
