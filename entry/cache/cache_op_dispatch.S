/*
 * cache_op_dispatch and processor_cache_table: pick, by the main ID
 * register, the routine that turns the caches on, turns them off or cleans
 * them on the running processor. The table's slots are instructions that
 * are executed in place, so everything here is reached relative to the
 * program counter and runs at any address, before and after the fix-up.
 */
#include "entry/cache/cache_slots.h"

	.section .text.boot.3_cache_dispatch, "ax"
	.arm

/*
 * cache_op_dispatch: walk the table and continue in the requested slot of
 * the first row whose ID value matches MIDR in every bit of its mask. The
 * last row matches every processor, so the walk always ends.
 * In:      r3 = slot offset (CACHE_SLOT_*), lr = the caller's return address;
 *          r0 and r11 pass through to the slot untouched.
 * Changes: r1, r2, r9 = MIDR, r12 = address of the matching row, flags.
 * Keeps:   r0, r3-r8, r10, r11, sp, lr. No memory is written.
 */
	.global	cache_op_dispatch
	.type	cache_op_dispatch, %function
cache_op_dispatch:
	mrc	p15, 0, r9, c0, c0, 0	@ MIDR
	adr	r12, processor_cache_table
1:	ldmia	r12, {r1, r2}		@ ID value, mask
	eor	r1, r1, r9
	tst	r1, r2
	addeq	pc, r12, r3		@ into the row's slot
	add	r12, r12, #CACHE_ROW_SIZE
	b	1b
	.size	cache_op_dispatch, . - cache_op_dispatch

/*
 * One row: the MIDR bits it wants, the mask of bits compared, then one
 * instruction for each operation: a branch to the family's routine, which
 * returns to the entry point's caller, or a plain return ("none") that
 * changes nothing. The oldest ID formats (bits 15:12 = 0 or 7) are told
 * apart first, then the exceptions before the general architecture rows.
 */
	.macro	cache_slot routine
	.ifc	\routine, none
	mov	pc, lr
	.else
	b	\routine
	.endif
	.endm

	.macro	cache_row id, mask, enable, disable, clean
	.word	\id, \mask
	cache_slot \enable
	cache_slot \disable
	cache_slot \clean
	.endm

	.global	processor_cache_table
	.type	processor_cache_table, %object
processor_cache_table:
	/* Arm, pre-ARM7 ID format */
	cache_row 0x41000000, 0xff00f000, none, none, none
	/* Arm7 format, parts 0x700-0x71f */
	cache_row 0x41007000, 0xfff8fe00, none, none, none
	/* Arm7 format, part 0x720 with bit 23 set */
	cache_row 0x41807200, 0xffffff00, mmu_enable_v4, mmu_disable_v4, none
	/* Arm parts 0x740-0x74f: ARMv3 protection unit */
	cache_row 0x41007400, 0xff00ff00, mpu_enable_v3, mpu_disable_v3, cache_clean_v3
	/* Arm parts 0x940-0x94f: ARMv4 protection unit */
	cache_row 0x41009400, 0xff00ff00, mpu_enable_v4, mpu_disable_v4, cache_clean_mpu_v4
	/* Arm ARMv5TEJ part 0x926 */
	cache_row 0x41069260, 0xff0ffff0, mmu_enable_v4, mmu_disable_v4, cache_clean_v5tej
	/* every other ARM7-format ID */
	cache_row 0x00007000, 0x0000f000, none, none, none
	/* DEC ARMv4 parts 0xa10, 0xa11 */
	cache_row 0x4401a100, 0xffffffe0, mmu_enable_v4, mmu_disable_v4, cache_clean_v4
	/* Intel ARMv4 part 0xb11 */
	cache_row 0x6901b110, 0xfffffff0, mmu_enable_v4, mmu_disable_v4, cache_clean_v4
	/* Marvell ARMv5TE parts 0x690-0x69f */
	cache_row 0x56056900, 0xffffff00, mmu_enable_v4, mmu_disable_v4, cache_clean_v4
	/* Marvell variant 1 ARMv5TE parts 0x800-0x8ff */
	cache_row 0x56158000, 0xfffff000, mmu_enable_v4, mmu_disable_v4, cache_clean_v5tej
	/* Marvell ARMv5TE, any variant and part */
	cache_row 0x56050000, 0xff0f0000, mmu_enable_v4, mmu_disable_v4, cache_clean_v5tej
	/* Faraday part 0x526 */
	cache_row 0x66015261, 0xff01fff1, mmu_enable_fa, mmu_disable_v4, cache_clean_fa
	/* ARMv4T */
	cache_row 0x00020000, 0x000f0000, mmu_enable_v4, mmu_disable_v4, cache_clean_v4
	/* ARMv5TE */
	cache_row 0x00050000, 0x000f0000, mmu_enable_v4, mmu_disable_v4, cache_clean_v4
	/* ARMv5TEJ */
	cache_row 0x00060000, 0x000f0000, mmu_enable_v4, mmu_disable_v4, cache_clean_v5tej
	/* ARMv6, parts 0xb00-0xbff */
	cache_row 0x0007b000, 0x000ff000, mmu_enable_v6, mmu_disable_v4, cache_clean_v6
	/* CPUID scheme: ARMv7 and later */
	cache_row 0x000f0000, 0x000f0000, mmu_enable_v7, mmu_disable_v7, cache_clean_v7
	/* every processor: caches left alone */
	cache_row 0x00000000, 0x00000000, none, none, none
	.size	processor_cache_table, . - processor_cache_table
