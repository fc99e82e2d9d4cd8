/*
 * The last steps into the kernel. Both take r4 = kernel execution address
 * (bit 0 clear), r7 = machine type, r8 = boot-data address, and end in the
 * kernel with r0 = 0, r1 = machine type, r2 = boot-data address.
 */
	.section .text.boot.6_kernel_handover, "ax"
	.arm
	.arch	armv7-a
	.arch_extension virt

/*
 * HYP vectors in force at the hand-over after a HYP-mode boot: a hypercall
 * from SVC mode (slot 5) enters the kernel; one made in HYP mode (slot 2)
 * first turns the HYP MMU and data cache off. Everything else stops here.
 */
	.balign	32
	.global	kernel_entry_hyp_vectors
kernel_entry_hyp_vectors:
	b	.			@ not used
	b	.			@ undefined instruction
	b	hyp_exit_to_kernel	@ hypercall in HYP mode
	b	.			@ prefetch abort
	b	.			@ data abort
	b	kernel_jump		@ HYP trap from a lower mode
	b	.			@ IRQ
	b	.			@ FIQ

	.global	kernel_jump
	.type	kernel_jump, %function
kernel_jump:
	mov	r0, #0
	mov	r1, r7
	mov	r2, r8
	mov	pc, r4
	.size	kernel_jump, . - kernel_jump

	.global	hyp_exit_to_kernel
	.type	hyp_exit_to_kernel, %function
hyp_exit_to_kernel:
	mrc	p15, 4, r0, c1, c0, 0	@ HSCTLR
	bic	r0, r0, #0x5		@ HYP MMU and HYP data cache off
	mcr	p15, 4, r0, c1, c0, 0
	isb
	b	kernel_jump
	.size	hyp_exit_to_kernel, . - hyp_exit_to_kernel
