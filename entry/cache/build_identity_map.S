/*
 * The identity map of every MMU family and the common switch-on of the
 * pre-ARMv7 families. Both run with the MMU off, before or after the fix-up.
 */
	.section .text.boot.8_cache_enable, "ax"
	.arm

/*
 * build_identity_map: write the 16 KiB page directory at
 * (r4 - 16 KiB) rounded down to 16 KiB. Every 1 MiB section maps to itself
 * with full access in domain 0. The RAM window, 256 sections from the first
 * one at or above the directory's address rounded down to 256 KiB (fewer at
 * the top of the address space), gets the cacheable attributes; every other
 * section is uncached (bit 4 set: XN on ARMv6/ARMv7 descriptors). The
 * section holding this code and the next one are cacheable in any case.
 * In:      r4 = kernel execution address, r6 = cacheable attributes, lr;
 *          MMU off.
 * Out:     r3 = page directory address.
 * Changes: r0-r3, r9, r10, flags.
 * Keeps:   r4-r8, r11, r12, sp, lr.
 */
	.global	build_identity_map
	.type	build_identity_map, %function
build_identity_map:
	sub	r3, r4, #0x4000
	mov	r3, r3, lsr #14
	mov	r3, r3, lsl #14		@ page directory
	mov	r0, r3, lsr #18
	movs	r10, r0, lsl #30	@ W's offset within its section
	mov	r0, r0, lsr #2		@ W's section
	addne	r0, r0, #1		@ first section at or above W
	add	r9, r0, #256
	cmp	r9, #4096
	movhi	r9, #4096		@ one past the window's last section

	mov	r1, #0			@ section number
1:	mov	r2, r1, lsl #20
	orr	r2, r2, #0xc00		@ AP = full access
	orr	r2, r2, #0x002		@ section
	cmp	r1, r0
	cmphs	r9, r1			@ hi: inside the window
	orrhi	r2, r2, r6
	orrls	r2, r2, #0x10
	str	r2, [r3, r1, lsl #2]
	add	r1, r1, #1
	cmp	r1, #4096
	blo	1b

	mov	r1, pc, lsr #20		@ the section this code runs in
	orr	r0, r6, #0xc00
	orr	r0, r0, #0x004
	orr	r2, r0, r1, lsl #20
	str	r2, [r3, r1, lsl #2]
	add	r1, r1, #1
	cmp	r1, #4096		@ and the next one, if there is one
	orrlo	r2, r0, r1, lsl #20
	strlo	r2, [r3, r1, lsl #2]
	mov	pc, lr
	.size	build_identity_map, . - build_identity_map

/*
 * mmu_enable_common: load the page directory, make every domain manager and
 * switch on MMU, data cache and write buffer. The control register write
 * sits at a 32-byte boundary so that it and the two instructions after it
 * come from one cache line; the return depends on the value read back, so
 * it cannot overtake the write.
 * In:      r0 = control value to add M, C, W to, r3 = page directory, lr.
 * Changes: r0, r1.
 * Keeps:   r2-r12, sp, lr, flags.
 */
	.global	mmu_enable_common
	.type	mmu_enable_common, %function
mmu_enable_common:
	orr	r0, r0, #0xd		@ M, C, W
	mcr	p15, 0, r3, c2, c0, 0	@ TTBR0
	mvn	r1, #0
	mcr	p15, 0, r1, c3, c0, 0	@ DACR: all domains manager
	b	1f
	.balign	32
1:	mcr	p15, 0, r0, c1, c0, 0	@ SCTLR
	mrc	p15, 0, r0, c1, c0, 0
	sub	pc, lr, r0, lsr #32	@ lr - 0, after the read-back
	.size	mmu_enable_common, . - mmu_enable_common
