/*
 * The ARMv3 protection-unit family (one unified cache): region 7 over the
 * whole address space, cacheable, bufferable and fully accessible. ARMv4
 * instructions only.
 */
#include "entry/cache/cp15.h"

	.arm

	.section .text.boot.8_cache_enable, "ax"

/*
 * mpu_enable_v3: region 7 set up, the cache flushed, then protection unit,
 * cache and write buffer on, and the cache flushed again.
 * In:      lr; protection unit and cache off.
 * Changes: r0.
 * Keeps:   r1-r12, sp, lr, flags.
 */
	.global	mpu_enable_v3
	.type	mpu_enable_v3, %function
mpu_enable_v3:
	mov	r0, #0x3f		@ base 0, 4 GiB, enabled
	mcr	p15, 0, r0, c6, c7, 0	@ region 7
	mov	r0, #0x80		@ region 7 only
	mcr	p15, 0, r0, c2, c0, 0	@ cacheable
	mcr	p15, 0, r0, c3, c0, 0	@ bufferable
	mov	r0, #0xc000		@ region 7 full access, others none
	mcr	p15, 0, r0, c5, c0, 0	@ access permissions
	mov	r0, #0
	mcr	p15, 0, r0, c7, c0, 0	@ flush the cache
	mrc	p15, 0, r0, c1, c0, 0
	orr	r0, r0, #(SCTLR_M | SCTLR_C | SCTLR_W)
	mcr	p15, 0, r0, c1, c0, 0
	mov	r0, #0
	mcr	p15, 0, r0, c7, c0, 0	@ flush the cache
	mov	pc, lr
	.size	mpu_enable_v3, . - mpu_enable_v3

	.section .text.boot.4_cache_disable, "ax"

/*
 * mpu_disable_v3: protection unit, cache and write buffer off; the cache
 * flushed (not cleaned).
 * In:      lr.
 * Changes: r0.
 * Keeps:   r1-r12, sp, lr, flags.
 */
	.global	mpu_disable_v3
	.type	mpu_disable_v3, %function
mpu_disable_v3:
	mrc	p15, 0, r0, c1, c0, 0
	bic	r0, r0, #(SCTLR_M | SCTLR_C | SCTLR_W)
	mcr	p15, 0, r0, c1, c0, 0
	mov	r0, #0
	mcr	p15, 0, r0, c7, c0, 0	@ flush the cache
	mov	pc, lr
	.size	mpu_disable_v3, . - mpu_disable_v3

	.section .text.boot.5_cache_clean, "ax"

/*
 * cache_clean_v3: flush the whole cache; nothing with the caches-deferred
 * flag set.
 * In:      r4 bit 0 = caches-deferred flag, lr.
 * Changes: r0, flags.
 * Keeps:   r1-r12, sp, lr.
 */
	.global	cache_clean_v3
	.type	cache_clean_v3, %function
cache_clean_v3:
	tst	r4, #1
	movne	pc, lr
	mov	r0, #0
	mcr	p15, 0, r0, c7, c0, 0	@ flush the cache
	mov	pc, lr
	.size	cache_clean_v3, . - cache_clean_v3
