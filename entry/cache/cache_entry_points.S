/*
 * The three operations that the entry code asks for. Each one names its slot
 * and branches to the dispatcher without a call, so the family routine
 * returns straight to the caller. None uses the stack.
 */
#include "entry/cache/cache_slots.h"

	.arm

/*
 * caches_enable: MMU (or protection unit) and caches on, with the identity
 * map 16 KiB below the kernel execution address where there is an MMU.
 * In:      r4 = kernel execution address (bit 0 is ignored), lr;
 *          MMU and data cache off.
 * Changes: r0-r3, r6, r9-r12, lr, flags; the page directory.
 * Keeps:   r4, r5, r7, r8, sp.
 */
	.section .text.boot.8_cache_enable, "ax"
	.global	caches_enable
	.type	caches_enable, %function
caches_enable:
	mov	r3, #CACHE_SLOT_ENABLE
	b	cache_op_dispatch
	.size	caches_enable, . - caches_enable

/*
 * caches_disable: MMU (or protection unit) and data cache off; nothing is
 * cleaned, and the instruction cache stays on.
 * In:      lr.
 * Changes: r0-r3, r9, r12, flags.
 * Keeps:   r4-r8, r10, r11, sp, lr.
 */
	.section .text.boot.4_cache_disable, "ax"
	.global	caches_disable
	.type	caches_disable, %function
caches_disable:
	mov	r3, #CACHE_SLOT_DISABLE
	b	cache_op_dispatch
	.size	caches_disable, . - caches_disable

/*
 * caches_clean_range: clean and invalidate the caches so that [r0, r1)
 * reaches memory and the instruction cache holds nothing stale; most
 * families work on the whole cache. With the caches-deferred flag set the
 * data-cache work is skipped.
 * In:      r0 = start, r1 = end (exclusive), r4 bit 0 = caches-deferred flag,
 *          lr.
 * Changes: r0-r3, r9-r12, flags.
 * Keeps:   r4-r8, sp, lr.
 */
	.section .text.boot.5_cache_clean, "ax"
	.global	caches_clean_range
	.type	caches_clean_range, %function
caches_clean_range:
	mov	r11, r1			@ the dispatcher needs r1 and r2
	mov	r3, #CACHE_SLOT_CLEAN
	b	cache_op_dispatch
	.size	caches_clean_range, . - caches_clean_range
