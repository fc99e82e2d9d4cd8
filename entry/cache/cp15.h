/*
 * System control coprocessor values shared by the cache and MMU routines,
 * and the one step that the CPUID-scheme routines share.
 */
#pragma once

/* Control register (SCTLR) bits. */
#define SCTLR_M		(1 << 0)	/* MMU or protection unit */
#define SCTLR_A		(1 << 1)	/* alignment fault checking */
#define SCTLR_C		(1 << 2)	/* data (unified) cache */
#define SCTLR_W		(1 << 3)	/* write buffer; reads as one on ARMv7 */
#define SCTLR_P		(1 << 4)	/* 32-bit exception handlers */
#define SCTLR_D		(1 << 5)	/* 32-bit data addresses */
#define SCTLR_CP15BEN	(1 << 5)	/* ARMv7: CP15 barrier operations */
#define SCTLR_I		(1 << 12)	/* instruction cache */
#define SCTLR_RR	(1 << 14)	/* round-robin replacement */
#define SCTLR_U		(1 << 22)	/* unaligned access support */
#define SCTLR_TRE	(1 << 28)	/* TEX remap */

/* Cacheable attributes of the identity map's RAM window and code. */
#define SECTION_ATTRS_V4	0x1e	/* bit 4 (must be one), C, B, section */
#define SECTION_ATTRS_V7	0x0e	/* C, B, section; bit 4 is XN here */

#ifdef __ASSEMBLER__
#include "entry/arm_modes.h"

/*
 * enable_cp15_barriers: make the CP15 barrier operations usable in the mode
 * the routine runs in. Outside HYP mode they need SCTLR.CP15BEN on ARMv7,
 * and until that write has taken effect only the ISB instruction can
 * synchronise it. ARMv6 cores of the CPUID scheme reach the same code but
 * lack that instruction; their CP15 barriers need no enable, so a CP15 ISB
 * is used there (ID_ISAR4 bits 19:16 tell which). In HYP mode (the UEFI
 * road, when the firmware keeps its HYP MMU on) the bit that counts is
 * HSCTLR.CP15BEN, which firmware may leave clear; HYP mode exists only on
 * ARMv7 cores, so the ISB instruction is there.
 * Changes: \scratch, flags. Keeps everything else.
 */
	.macro	enable_cp15_barriers scratch
	mrs	\scratch, cpsr
	and	\scratch, \scratch, #PSR_MODE_MASK
	teq	\scratch, #PSR_MODE_HYP
	beq	.Lhyp_cp15_barriers\@
	mrc	p15, 0, \scratch, c1, c0, 0
	tst	\scratch, #SCTLR_CP15BEN
	bne	.Lcp15_barriers_on\@
	orr	\scratch, \scratch, #SCTLR_CP15BEN
	mcr	p15, 0, \scratch, c1, c0, 0
	mrc	p15, 0, \scratch, c0, c2, 4	@ ID_ISAR4
	tst	\scratch, #0xf0000		@ barrier instructions?
	mov	\scratch, #0
	mcreq	p15, 0, \scratch, c7, c5, 4	@ no: CP15 ISB
	beq	.Lcp15_barriers_on\@
	isb
	b	.Lcp15_barriers_on\@
.Lhyp_cp15_barriers\@:
	mrc	p15, 4, \scratch, c1, c0, 0	@ HSCTLR
	tst	\scratch, #SCTLR_CP15BEN
	bne	.Lcp15_barriers_on\@
	orr	\scratch, \scratch, #SCTLR_CP15BEN
	mcr	p15, 4, \scratch, c1, c0, 0
	isb
.Lcp15_barriers_on\@:
	.endm
#endif
