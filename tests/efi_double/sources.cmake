# The double's sources, for the libFuzzer targets that compile them directly.
set(EFI_DOUBLE_SOURCES
  ${CMAKE_SOURCE_DIR}/tests/efi_double/firmware.cpp
  ${CMAKE_SOURCE_DIR}/tests/efi_double/failure_plan.cpp
  ${CMAKE_SOURCE_DIR}/tests/efi_double/console_double.cpp
  ${CMAKE_SOURCE_DIR}/tests/efi_double/pool_double.cpp
  ${CMAKE_SOURCE_DIR}/tests/efi_double/pages_double.cpp
  ${CMAKE_SOURCE_DIR}/tests/efi_double/memory_map_double.cpp
  ${CMAKE_SOURCE_DIR}/tests/efi_double/config_table_double.cpp)
