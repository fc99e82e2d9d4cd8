/*
 * The ARMv4 protection-unit family (separate instruction and data sides):
 * one region, 7, over the whole address space, cacheable, bufferable and
 * fully accessible. ARMv4 instructions only.
 */
#include "entry/cache/cp15.h"

	.arm

	.section .text.boot.8_cache_enable, "ax"

/*
 * mpu_enable_v4: region 7 set up on both sides, caches invalidated, then
 * protection unit, caches and write buffer on.
 * In:      lr; protection unit and data cache off.
 * Changes: r0.
 * Keeps:   r1-r12, sp, lr, flags.
 */
	.global	mpu_enable_v4
	.type	mpu_enable_v4, %function
mpu_enable_v4:
	mov	r0, #0x3f		@ base 0, 4 GiB, enabled
	mcr	p15, 0, r0, c6, c7, 0	@ data region 7
	mcr	p15, 0, r0, c6, c7, 1	@ instruction region 7
	mov	r0, #0x80		@ region 7 only
	mcr	p15, 0, r0, c2, c0, 0	@ data cacheable
	mcr	p15, 0, r0, c2, c0, 1	@ instruction cacheable
	mcr	p15, 0, r0, c3, c0, 0	@ bufferable
	mov	r0, #0xc000		@ region 7 full access, others none
	mcr	p15, 0, r0, c5, c0, 1	@ instruction access permissions
	mcr	p15, 0, r0, c5, c0, 0	@ data access permissions
	mov	r0, #0
	mcr	p15, 0, r0, c7, c10, 4	@ drain the write buffer
	mcr	p15, 0, r0, c7, c5, 0	@ invalidate the instruction cache
	mcr	p15, 0, r0, c7, c6, 0	@ invalidate the data cache
	mrc	p15, 0, r0, c1, c0, 0
	orr	r0, r0, #(SCTLR_M | SCTLR_C | SCTLR_W | SCTLR_D)
	orr	r0, r0, #SCTLR_I
	mcr	p15, 0, r0, c1, c0, 0
	mov	r0, #0
	mcr	p15, 0, r0, c7, c5, 0	@ invalidate the instruction cache
	mcr	p15, 0, r0, c7, c6, 0	@ invalidate the data cache
	mov	pc, lr
	.size	mpu_enable_v4, . - mpu_enable_v4

	.section .text.boot.4_cache_disable, "ax"

/*
 * mpu_disable_v4: protection unit, data cache and write buffer off; the
 * write buffer drained and both caches invalidated (not cleaned).
 * In:      lr.
 * Changes: r0.
 * Keeps:   r1-r12, sp, lr, flags.
 */
	.global	mpu_disable_v4
	.type	mpu_disable_v4, %function
mpu_disable_v4:
	mrc	p15, 0, r0, c1, c0, 0
	bic	r0, r0, #(SCTLR_M | SCTLR_C | SCTLR_W)
	mcr	p15, 0, r0, c1, c0, 0
	mov	r0, #0
	mcr	p15, 0, r0, c7, c10, 4	@ drain the write buffer
	mcr	p15, 0, r0, c7, c6, 0	@ invalidate the data cache
	mcr	p15, 0, r0, c7, c5, 0	@ invalidate the instruction cache
	mov	pc, lr
	.size	mpu_disable_v4, . - mpu_disable_v4

	.section .text.boot.5_cache_clean, "ax"

/*
 * cache_clean_mpu_v4: clean and invalidate the data cache line by line by
 * index (8 segments of 64 entries), then invalidate the instruction cache
 * and drain the write buffer. Nothing at all with the caches-deferred flag.
 * In:      r4 bit 0 = caches-deferred flag, lr.
 * Changes: r0, r1, r3, flags.
 * Keeps:   r2, r4-r12, sp, lr.
 */
	.global	cache_clean_mpu_v4
	.type	cache_clean_mpu_v4, %function
cache_clean_mpu_v4:
	tst	r4, #1
	movne	pc, lr
	mov	r1, #(7 << 5)		@ segment, index bits 7:5
1:	orr	r3, r1, #(63 << 26)	@ entry, index bits 31:26
2:	mcr	p15, 0, r3, c7, c14, 2	@ clean and invalidate D line by index
	subs	r3, r3, #(1 << 26)
	bhs	2b
	subs	r1, r1, #(1 << 5)
	bhs	1b
	mov	r0, #0
	mcr	p15, 0, r0, c7, c5, 0	@ invalidate the instruction cache
	mcr	p15, 0, r0, c7, c10, 4	@ drain the write buffer
	mov	pc, lr
	.size	cache_clean_mpu_v4, . - cache_clean_mpu_v4
