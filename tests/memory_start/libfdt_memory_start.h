// The memory-start check walked over the host's libfdt instead of the boot
// program's own reader: the reference that the differential fuzzer and the
// host tests compare the program with.
#pragma once

#include <cstdint>

// As validate_memory_start, with libfdt's header check and lookups.
uint32_t libfdt_validate_memory_start(uint32_t calculated_start, const void *tree);
