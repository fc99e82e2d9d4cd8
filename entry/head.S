/*
 * Image header and PE/COFF headers: the first 0x1000 bytes of the boot image.
 * A boot loader enters at offset 0 in ARM state; the "MZ" words execute as a
 * pair of exclusive-ors that cancel out, and the six no-ops lead to the
 * branch at 0x20. UEFI firmware reads the same bytes as an MZ stub whose
 * e_lfanew (0x3c) points at the PE signature.
 */
	.section .head, "ax"
	.arm

image_header:
	.word	0xe2255a4d		@ "MZ": eor r5, r5, #0x4d000
	.word	0xe2255a4d		@ the same again, undoing it
	.rept	6
	mov	r0, r0
	.endr
	b	legacy_entry
	.word	0x016f2818		@ boot image magic
	.word	0			@ linked for no fixed address
	.word	image_end		@ end of the loadable image (file size)
	.word	0x04030201		@ byte-order mark: little-endian
	.word	0x45454545		@ the next word holds the extension table offset
	.word	extension_table
	.word	pe_signature - image_header	@ e_lfanew

pe_signature:
	.ascii	"PE\0\0"
coff_header:
	.hword	0x01c2			@ Machine: 32-bit Arm (ARM and Thumb)
	.hword	2			@ NumberOfSections
	.word	0			@ TimeDateStamp
	.word	0			@ PointerToSymbolTable
	.word	0			@ NumberOfSymbols
	.hword	optional_header_end - optional_header	@ SizeOfOptionalHeader
	.hword	0x0306			@ executable, no line numbers, 32-bit, no debug info

optional_header:
	.hword	0x010b			@ PE32
	.byte	2, 20			@ linker version
	.word	pe_text_size		@ SizeOfCode
	.word	pe_data_virtual_size	@ SizeOfInitializedData
	.word	0			@ SizeOfUninitializedData
	.word	uefi_entry		@ AddressOfEntryPoint (ARM state: even)
	.word	0x1000			@ BaseOfCode
	.word	pe_data_start		@ BaseOfData
	.word	0			@ ImageBase
	.word	0x1000			@ SectionAlignment
	.word	0x200			@ FileAlignment
	.hword	0, 0			@ operating system version
	.hword	1, 0			@ image version
	.hword	0, 0			@ subsystem version
	.word	0			@ Win32VersionValue
	.word	pe_image_size		@ SizeOfImage: up to the boot heap's end
	.word	0x1000			@ SizeOfHeaders
	.word	0			@ CheckSum
	.hword	10			@ Subsystem: EFI application
	.hword	0			@ DllCharacteristics
	.word	0, 0, 0, 0		@ stack and heap reserve and commit
	.word	0			@ LoaderFlags
	.word	6			@ NumberOfRvaAndSizes
	@ export, import, resource, exception, certificate, base relocation:
	@ all empty, the image fixes itself up and carries no signature.
	.fill	12, 4, 0
optional_header_end:

section_table:
	.ascii	".text\0\0\0"
	.word	pe_text_size		@ VirtualSize
	.word	0x1000			@ VirtualAddress
	.word	pe_text_size		@ SizeOfRawData
	.word	0x1000			@ PointerToRawData
	.word	0, 0			@ relocations, line numbers
	.hword	0, 0
	.word	0x60000020		@ code, execute, read

	.ascii	".data\0\0\0"
	.word	pe_data_virtual_size	@ VirtualSize: covers bss, boot stack and heap
	.word	pe_data_start		@ VirtualAddress
	.word	pe_data_file_size	@ SizeOfRawData
	.word	pe_data_start		@ PointerToRawData
	.word	0, 0
	.hword	0, 0
	.word	0xc0000040		@ initialised data, read, write

	.word	0xe320f000, 0xe320f000	@ ARM no-ops
	.balign	0x1000, 0

/*
 * Extension table for boot loaders: one KLSZ entry, then the end marker.
 * The UEFI road reads the kernel's zero-initialised size from it, the one
 * place where the build records that size (read_kernel_bss_size).
 */
	.section .extension_table, "a"
	.balign	4
extension_table:
	.word	6			@ words in this entry
	.word	0x5a534c4b		@ "KLSZ"
	.word	size_word		@ offset of the decompressed-size word
	.global	kernel_bss_size_word
kernel_bss_size_word:
	.word	kernel_bss_size		@ the kernel's zero-initialised size
	.word	0x8000			@ text offset
	.word	0x10000			@ boot heap size
	.word	0			@ end of the table
