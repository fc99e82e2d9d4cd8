// The kernel's sizes as the boot image records them: for the UEFI road,
// which must know before it reserves memory whether the kernel fits.
#pragma once

#include <stdint.h>

extern "C" {
// The decompressed kernel's size: the size word behind the payload.
uint32_t read_kernel_size(void);
// The kernel's zero-initialised size, which lies right behind its image:
// the KLSZ entry of the extension table.
uint32_t read_kernel_bss_size(void);
}
