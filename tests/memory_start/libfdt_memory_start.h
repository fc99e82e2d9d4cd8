// The memory-start check, the boot program's own walk, over the host's
// libfdt instead of the program's reader: the differential fuzzer compares
// the two readers with it. A fault in the walk itself would be on both sides;
// reference_memory_start.h is the reference for the walk.
#pragma once

#include <cstdint>

// As validate_memory_start, with libfdt's header check and lookups.
uint32_t libfdt_validate_memory_start(uint32_t calculated_start, const void *tree);
