// The check of the guessed start of physical memory against the memory banks
// of the boot loader's device tree. It runs before the image's addresses are
// fixed up, so it and everything it calls reach nothing through the global
// offset table.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Returns calculated_start when a memory bank of the tree contains it, or
// when the tree is absent, not a device tree or unusable; returns the lowest
// bank base rounded up to 2 MiB when the tree has banks and none contains it.
uint32_t validate_memory_start(uint32_t calculated_start, const void *tree);

// The root node's "#address-cells" or "#size-cells": its first cell, or 1
// when the root or the property is missing or shorter than one cell.
uint32_t read_root_cell_count(const void *tree, const char *property_name);

#ifdef __cplusplus
}
#endif
