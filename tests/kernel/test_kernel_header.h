// The header that follows the test kernel's first instruction. The link
// stores the linked size twice; the sizing tool (tools/test_kernel_size)
// sets the image size to the padded size and stores the checksum. Included
// by the kernel's assembly and C++ and by the host tools.
#pragma once

#define TEST_KERNEL_MAGIC 0x314b5456  // the bytes "VTK1"

#define TEST_KERNEL_HEADER_MAGIC_OFFSET 4
#define TEST_KERNEL_HEADER_IMAGE_SIZE_OFFSET 8   // bytes, padding included
#define TEST_KERNEL_HEADER_CHECKSUM_OFFSET 12    // over the whole image
#define TEST_KERNEL_HEADER_LINKED_SIZE_OFFSET 16 // bytes of code and data
#define TEST_KERNEL_HEADER_SIZE 20

// Image sizes are multiples of this, so that the checksum runs over whole
// words and the stack above the image starts 8-byte aligned.
#define TEST_KERNEL_SIZE_ALIGN 8

// The largest image size the kernel believes; anything larger is a broken
// header, and the kernel reports a bad checksum without reading that far.
#define TEST_KERNEL_MAX_IMAGE_SIZE 0x4000000

// The zero-initialised area the kernel needs right above its image: its
// stack, which also holds the report line. The build writes this size into
// test_kernel.bin.bss-size for the image builder.
#define TEST_KERNEL_STACK_SIZE 0x4000

#ifndef __ASSEMBLER__
#include <stdint.h>

struct TestKernelHeader {
  uint32_t branch_to_entry;
  uint32_t magic;
  uint32_t image_size;
  uint32_t checksum;
  uint32_t linked_size;
};

static_assert(sizeof(TestKernelHeader) == TEST_KERNEL_HEADER_SIZE, "header layout");
static_assert(__builtin_offsetof(TestKernelHeader, image_size) ==
                  TEST_KERNEL_HEADER_IMAGE_SIZE_OFFSET, "header layout");
static_assert(__builtin_offsetof(TestKernelHeader, checksum) ==
                  TEST_KERNEL_HEADER_CHECKSUM_OFFSET, "header layout");
static_assert(__builtin_offsetof(TestKernelHeader, linked_size) ==
                  TEST_KERNEL_HEADER_LINKED_SIZE_OFFSET, "header layout");
#endif
