# Writes the kernel's zero-initialised size (its stack above the image), as
# the decimal number the image builder reads, from the header's definition.
file(STRINGS ${HEADER} line REGEX "^#define TEST_KERNEL_STACK_SIZE ")
string(REGEX REPLACE "^#define TEST_KERNEL_STACK_SIZE +([0-9a-fA-Fx]+).*" "\\1" size "${line}")
math(EXPR size "${size}" OUTPUT_FORMAT DECIMAL)
file(WRITE ${OUTPUT} "${size}\n")
