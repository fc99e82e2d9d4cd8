#include "decompress/decompress_kernel_image.h"

#include "decompress/boot_heap.h"
#include "decompress/decompress_payload.h"
#include "decompress/report_error.h"

uint32_t output_start;
uint32_t machine_type;

namespace {

// The payload's two bounds are distinct link symbols, so its length is taken
// from their addresses.
uint32_t payload_length() {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(payload_end) -
                               reinterpret_cast<uintptr_t>(payload_start));
}

// The size word is the payload's last 4 bytes, at an offset that need not be
// aligned, so it is read byte by byte.
uint32_t kernel_image_size() {
  const uint8_t *size_word = payload_start + payload_length() - 4;
  return size_word[0] | (uint32_t{size_word[1]} << 8) | (uint32_t{size_word[2]} << 16) |
         (uint32_t{size_word[3]} << 24);
}

} // namespace

void decompress_kernel_image(uint32_t output, uint32_t heap_base, uint32_t heap_limit,
                             uint32_t machine) {
  // The heap bounds must be in place before the decoder allocates.
  output_start = output;
  heap_start = heap_base;
  heap_end = heap_limit;
  machine_type = machine;
  emit_text("Uncompressing Velto...");
  // Everything was placed for a kernel of the size word's length: behind it
  // may lie the image itself with the payload being decoded and the heap
  // holding the decoder, so a damaged stream must not write past that length.
  const int32_t result =
      decompress_payload(payload_start, payload_length(),
                         reinterpret_cast<uint8_t *>(static_cast<uintptr_t>(output)),
                         kernel_image_size(), report_error_and_halt);
  if (result != 0) {
    report_error_and_halt("decompressor returned an error");
  }
  emit_text(" done, booting the kernel.\n");
}
