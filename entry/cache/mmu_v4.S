/*
 * MMU on and off for the pre-CPUID families: ARMv4 and ARMv5 (with the
 * ARMv6 and Faraday variants of the switch-on). All domains are manager, so
 * no access permission is checked. ARMv4 instructions only.
 */
#include "entry/cache/cp15.h"

	.arm

	.section .text.boot.8_cache_enable, "ax"

/*
 * mmu_enable_v6: mmu_enable_v4 on an ARMv6 core, with alignment checking
 * off and unaligned access support on first.
 * In, Changes, Keeps: as mmu_enable_v4.
 */
	.global	mmu_enable_v6
	.type	mmu_enable_v6, %function
mmu_enable_v6:
	mrc	p15, 0, r0, c1, c0, 0
	bic	r0, r0, #SCTLR_A
	orr	r0, r0, #SCTLR_U
	mcr	p15, 0, r0, c1, c0, 0
	.size	mmu_enable_v6, . - mmu_enable_v6
	@ falls through

/*
 * mmu_enable_v4: identity map, then MMU, caches and write buffer on, with
 * round-robin replacement and 32-bit exception handlers and data addresses.
 * In:      r4 = kernel execution address, lr; MMU and data cache off.
 * Changes: r0-r3, r6, r9, r10, r12, lr, flags; the page directory.
 * Keeps:   r4, r5, r7, r8, r11, sp.
 */
	.global	mmu_enable_v4
	.type	mmu_enable_v4, %function
mmu_enable_v4:
	mov	r12, lr
	mov	r6, #SECTION_ATTRS_V4
	bl	build_identity_map
	mov	r0, #0
	mcr	p15, 0, r0, c7, c10, 4	@ drain the write buffer
	mcr	p15, 0, r0, c8, c7, 0	@ invalidate I and D TLBs
	mrc	p15, 0, r0, c1, c0, 0
	orr	r0, r0, #(SCTLR_I | SCTLR_RR)
	orr	r0, r0, #(SCTLR_P | SCTLR_D)
	b	mmu_enable_and_flush_tlb
	.size	mmu_enable_v4, . - mmu_enable_v4

/*
 * mmu_enable_fa: the Faraday switch-on: caches invalidated first, and only
 * the instruction cache added to what mmu_enable_common sets.
 * In, Changes, Keeps: as mmu_enable_v4.
 */
	.global	mmu_enable_fa
	.type	mmu_enable_fa, %function
mmu_enable_fa:
	mov	r12, lr
	mov	r6, #SECTION_ATTRS_V4
	bl	build_identity_map
	mov	r0, #0
	mcr	p15, 0, r0, c7, c7, 0	@ invalidate I and D caches
	mcr	p15, 0, r0, c7, c10, 4	@ drain the write buffer
	mcr	p15, 0, r0, c8, c7, 0	@ invalidate TLBs
	mrc	p15, 0, r0, c1, c0, 0
	orr	r0, r0, #SCTLR_I
	.size	mmu_enable_fa, . - mmu_enable_fa
	@ falls through

/* r0 = control value, r3 = page directory, r12 = return address. */
mmu_enable_and_flush_tlb:
	bl	mmu_enable_common
	mov	r0, #0
	mcr	p15, 0, r0, c8, c7, 0	@ invalidate TLBs
	mov	pc, r12

	.section .text.boot.4_cache_disable, "ax"

/*
 * mmu_disable_v4: MMU, data cache and write buffer off; caches and TLBs
 * invalidated. Dirty data is not written back: the caller cleans first.
 * In:      lr.
 * Changes: r0.
 * Keeps:   r1-r12, sp, lr, flags.
 */
	.global	mmu_disable_v4
	.type	mmu_disable_v4, %function
mmu_disable_v4:
	mrc	p15, 0, r0, c1, c0, 0
	bic	r0, r0, #(SCTLR_M | SCTLR_C | SCTLR_W)
	mcr	p15, 0, r0, c1, c0, 0
	mov	r0, #0
	mcr	p15, 0, r0, c7, c7, 0	@ invalidate I and D caches
	mcr	p15, 0, r0, c8, c7, 0	@ invalidate TLBs
	mov	pc, lr
	.size	mmu_disable_v4, . - mmu_disable_v4
