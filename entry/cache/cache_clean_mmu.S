/*
 * Clean routines of the pre-CPUID MMU families. Each works on the whole
 * cache, so the range of caches_clean_range is not used; with the
 * caches-deferred flag set the data cache is left alone.
 * Common input: r4 bit 0 = caches-deferred flag, lr.
 */
	.section .text.boot.5_cache_clean, "ax"
	.arm

/*
 * cache_clean_v4: the ARMv4 data cache has no clean operation, so its dirty
 * lines are pushed out by reading a cache-sized span of the running code,
 * one word a line; then both caches are invalidated and the write buffer
 * drained. The span and line come from the cache type register (64 KiB and
 * 32 bytes where that register reads as MIDR, i.e. does not exist).
 * Flag set: nothing at all.
 * In:      r9 = MIDR.
 * Changes: r0-r3, flags.
 * Keeps:   r4-r12, sp, lr.
 */
	.global	cache_clean_v4
	.type	cache_clean_v4, %function
cache_clean_v4:
	tst	r4, #1
	movne	pc, lr
	mrc	p15, 0, r3, c0, c0, 1	@ cache type
	mov	r1, #0x10000		@ span
	mov	r2, #32			@ line
	teq	r3, r9
	beq	1f
	mov	r0, r3, lsr #18
	and	r0, r0, #7		@ data cache size field
	mov	r1, #0x400
	mov	r1, r1, lsl r0
	tst	r3, #(1 << 14)		@ M: one and a half times that
	addne	r1, r1, r1, lsr #1
	mov	r0, r3, lsr #12
	and	r0, r0, #3		@ data cache line length field
	mov	r2, #8
	mov	r2, r2, lsl r0
1:	mov	r0, pc
	bic	r0, r0, #63
2:	ldr	r3, [r0], r2		@ one word a line
	subs	r1, r1, r2
	bhi	2b
	mov	r0, #0
	mcr	p15, 0, r0, c7, c5, 0	@ invalidate the instruction cache
	mcr	p15, 0, r0, c7, c6, 0	@ invalidate the data cache
	mcr	p15, 0, r0, c7, c10, 4	@ drain the write buffer
	mov	pc, lr
	.size	cache_clean_v4, . - cache_clean_v4

/*
 * cache_clean_v5tej: test, clean and invalidate until the data cache reports
 * clean, then invalidate the instruction cache and drain the write buffer.
 * Flag set: nothing at all.
 * Changes: r0, flags.
 * Keeps:   r1-r12, sp, lr.
 */
	.global	cache_clean_v5tej
	.type	cache_clean_v5tej, %function
cache_clean_v5tej:
	tst	r4, #1
	movne	pc, lr
1:	mrc	p15, 0, APSR_nzcv, c7, c14, 3	@ Z set once clean
	bne	1b
	mov	r0, #0
	mcr	p15, 0, r0, c7, c5, 0	@ invalidate the instruction cache
	mcr	p15, 0, r0, c7, c10, 4	@ drain the write buffer
	mov	pc, lr
	.size	cache_clean_v5tej, . - cache_clean_v5tej

/*
 * cache_clean_fa: clean and invalidate the whole data cache, invalidate the
 * instruction cache, drain the write buffer. Flag set: nothing at all.
 * Changes: r0, flags.
 * Keeps:   r1-r12, sp, lr.
 */
	.global	cache_clean_fa
	.type	cache_clean_fa, %function
cache_clean_fa:
	tst	r4, #1
	movne	pc, lr
	mov	r0, #0
	mcr	p15, 0, r0, c7, c14, 0	@ clean and invalidate the D cache
	mcr	p15, 0, r0, c7, c5, 0	@ invalidate the instruction cache
	mcr	p15, 0, r0, c7, c10, 4	@ drain the write buffer
	mov	pc, lr
	.size	cache_clean_fa, . - cache_clean_fa

/*
 * cache_clean_v6: clean and invalidate the data and unified caches (not with
 * the flag set), invalidate the instruction cache and end with a data
 * synchronization barrier (both also with the flag set).
 * Changes: r0, flags.
 * Keeps:   r1-r12, sp, lr.
 */
	.global	cache_clean_v6
	.type	cache_clean_v6, %function
cache_clean_v6:
	mov	r0, #0
	tst	r4, #1
	mcreq	p15, 0, r0, c7, c14, 0	@ clean and invalidate the D cache
	mcr	p15, 0, r0, c7, c5, 0	@ invalidate the instruction cache
	mcreq	p15, 0, r0, c7, c15, 0	@ clean and invalidate unified cache
	mcr	p15, 0, r0, c7, c10, 4	@ data synchronization barrier
	mov	pc, lr
	.size	cache_clean_v6, . - cache_clean_v6
