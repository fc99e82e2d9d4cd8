/* Processor modes and status bits shared by the entry code. */
#pragma once

#define PSR_MODE_MASK	0x1f
#define PSR_MODE_SVC	0x13
#define PSR_MODE_HYP	0x1a
#define PSR_F_BIT	0x40
#define PSR_I_BIT	0x80
#define PSR_A_BIT	0x100

#define TEXT_OFFSET	0x8000
#define BOOT_HEAP_SIZE	0x10000
#define PAGE_DIRECTORY_SIZE	0x4000

#define MACHINE_TYPE_UEFI	0xffffffff

#define HYPCALL_SET_VECTOR_BASE	0
#define HYPCALL_UNKNOWN_RESULT	0x0badca11
