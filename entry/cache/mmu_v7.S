/*
 * The CPUID-scheme family (ARMv7 and the ARMv6 cores that use the CPUID
 * scheme): short-descriptor identity map with domain 0 as client, so the
 * outside of the RAM window is execute-never; on a core without a VMSA only
 * the caches. Every barrier after the CP15 barrier enable is a CP15
 * operation, which both ARMv6 and ARMv7 have.
 */
#include "entry/cache/cp15.h"

	.arm
	.arch	armv7-a

	.section .text.boot.8_cache_enable, "ax"

/*
 * mmu_enable_v7: identity map, MMU and caches on (caches only without a
 * VMSA); alignment checking and TEX remap off, unaligned access on.
 * In:      r4 = kernel execution address, lr; MMU and data cache off.
 * Changes: r0-r3, r6, r9, r10, r12, lr, flags; the page directory.
 * Keeps:   r4, r5, r7, r8, r11, sp.
 */
	.global	mmu_enable_v7
	.type	mmu_enable_v7, %function
mmu_enable_v7:
	enable_cp15_barriers r0
	mov	r12, lr
	mrc	p15, 0, r0, c0, c1, 4	@ ID_MMFR0
	ands	r6, r0, #0xf		@ VMSA support
	movne	r6, #SECTION_ATTRS_V7
	blne	build_identity_map
	mov	r0, #0
	mcr	p15, 0, r0, c7, c10, 4	@ DSB
	teq	r6, #0
	mcrne	p15, 0, r0, c8, c7, 0	@ invalidate the unified TLB

	mrc	p15, 0, r0, c1, c0, 0
	bic	r0, r0, #SCTLR_TRE
	orr	r0, r0, #(SCTLR_I | SCTLR_RR)
	orr	r0, r0, #(SCTLR_C | SCTLR_W | SCTLR_P | SCTLR_CP15BEN)
	bic	r0, r0, #SCTLR_A
	orr	r0, r0, #SCTLR_U
	teq	r6, #0
	beq	1f
	orr	r0, r0, #SCTLR_M
	mrc	p15, 0, r1, c2, c0, 2	@ TTBCR
	bic	r1, r1, #(1 << 31)	@ short descriptors
	bic	r1, r1, #0x17		@ N = 0, PD0 = 0: TTBR0 for everything
	mcr	p15, 0, r3, c2, c0, 0	@ TTBR0
	mvn	r2, #2
	mcr	p15, 0, r2, c3, c0, 0	@ DACR: domain 0 client, others manager
	mcr	p15, 0, r1, c2, c0, 2	@ TTBCR
1:	mov	r1, #0
	mcr	p15, 0, r1, c7, c5, 4	@ ISB
	mcr	p15, 0, r0, c1, c0, 0	@ SCTLR
	mrc	p15, 0, r0, c1, c0, 0
	mcr	p15, 0, r1, c7, c5, 4	@ ISB
	mov	pc, r12
	.size	mmu_enable_v7, . - mmu_enable_v7

	.section .text.boot.4_cache_disable, "ax"

/*
 * mmu_disable_v7: MMU and data cache off; TLB and branch predictor
 * invalidated (the TLB operation also on cores without a VMSA).
 * In:      lr; CP15 barriers enabled (a clean has run before).
 * Changes: r0.
 * Keeps:   r1-r12, sp, lr, flags.
 */
	.global	mmu_disable_v7
	.type	mmu_disable_v7, %function
mmu_disable_v7:
	mrc	p15, 0, r0, c1, c0, 0
	bic	r0, r0, #(SCTLR_M | SCTLR_C)
	mcr	p15, 0, r0, c1, c0, 0
	mov	r0, #0
	mcr	p15, 0, r0, c8, c7, 0	@ invalidate the unified TLB
	mcr	p15, 0, r0, c7, c5, 6	@ invalidate the branch predictor
	mcr	p15, 0, r0, c7, c10, 4	@ DSB
	mcr	p15, 0, r0, c7, c5, 4	@ ISB
	mov	pc, lr
	.size	mmu_disable_v7, . - mmu_disable_v7

	.section .text.boot.5_cache_clean, "ax"

/*
 * cache_clean_v7: clean and invalidate the data cache, as a whole where the
 * core has whole-cache operations for its level-1 cache, else line by line
 * over [r0, r11) to the point of coherency; then invalidate the instruction
 * cache. With the caches-deferred flag set only the barrier enable, the
 * instruction-cache invalidate and the barriers are done.
 * In:      r0 = start, r11 = end (exclusive; 0 means the top of the address
 *          space), r4 bit 0 = caches-deferred flag, lr.
 * Changes: r0-r3, r11, flags.
 * Keeps:   r4-r10, r12, sp, lr.
 */
	.global	cache_clean_v7
	.type	cache_clean_v7, %function
cache_clean_v7:
	enable_cp15_barriers r1
	tst	r4, #1
	bne	2f
	mrc	p15, 0, r1, c0, c1, 5	@ ID_MMFR1
	tst	r1, #0xf0000		@ L1 Harvard whole-cache operations?
	movne	r1, #0
	mcrne	p15, 0, r1, c7, c14, 0	@ clean and invalidate the D cache
	bne	2f

	mrc	p15, 0, r1, c0, c0, 1	@ CTR
	mov	r1, r1, lsr #16
	and	r1, r1, #0xf		@ DminLine: log2 of words
	mov	r2, #4
	mov	r2, r2, lsl r1		@ line size in bytes
	sub	r3, r2, #1
	bic	r0, r0, r3		@ first line
	sub	r11, r11, #1
	bic	r11, r11, r3		@ line of the range's last byte
	cmp	r11, r0
	blo	2f			@ empty range
1:	mcr	p15, 0, r0, c7, c14, 1	@ clean and invalidate D line to PoC
	teq	r0, r11
	add	r0, r0, r2
	bne	1b

2:	mov	r0, #0
	mcr	p15, 0, r0, c7, c10, 4	@ DSB
	mcr	p15, 0, r0, c7, c5, 0	@ invalidate the instruction cache
	mcr	p15, 0, r0, c7, c10, 4	@ DSB
	mcr	p15, 0, r0, c7, c5, 4	@ ISB
	mov	pc, lr
	.size	cache_clean_v7, . - cache_clean_v7
