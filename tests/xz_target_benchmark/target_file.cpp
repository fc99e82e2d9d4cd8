/*
 * Sizes a file by seeking to its end, then reads it whole into one malloc'd block that the caller
 * owns.
 */
#include "tests/xz_target_benchmark/target_file.h"

#include <stdio.h>
#include <stdlib.h>

uint8_t *read_whole_file(const char *path, size_t *size) {
  FILE *file = fopen(path, "rb");
  if (file == nullptr) return nullptr;
  uint8_t *data = nullptr;
  if (fseek(file, 0, SEEK_END) == 0) {
    long length = ftell(file);
    if (length > 0 && fseek(file, 0, SEEK_SET) == 0) {
      data = static_cast<uint8_t *>(malloc(length));
      // A short read frees the block, so no partly filled one is returned.
      if (data != nullptr && fread(data, 1, length, file) != static_cast<size_t>(length)) {
        free(data);
        data = nullptr;
      }
      *size = static_cast<size_t>(length);
    }
  }
  fclose(file);
  return data;
}
