// Whole files of the host, read by a semihosting program through newlib.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The file's bytes in a malloc'd block, with *size set to their count; null
// when it cannot be read or is empty.
uint8_t *read_whole_file(const char *path, size_t *size);
