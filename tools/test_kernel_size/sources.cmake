# Every source of the test kernel's sizing tool in one list, for the target
# build: it compiles them with the host compiler to seal the kernel it links.
set(TEST_KERNEL_SIZE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/main.cpp
  ${CMAKE_CURRENT_LIST_DIR}/test_kernel_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../lib/parse_unsigned.cpp
  ${CMAKE_CURRENT_LIST_DIR}/../../lib/char_class.cpp)
file(GLOB TEST_KERNEL_SIZE_HEADERS
  ${CMAKE_CURRENT_LIST_DIR}/*.h
  ${CMAKE_CURRENT_LIST_DIR}/../../tests/kernel/test_kernel_header.h
  ${CMAKE_CURRENT_LIST_DIR}/../../tests/kernel/image_checksum.h
  ${CMAKE_CURRENT_LIST_DIR}/../../lib/parse_unsigned.h
  ${CMAKE_CURRENT_LIST_DIR}/../../lib/char_class.h)
