# The UEFI road's main sequence with the steps it owns: CPU state, kernel
# placement, the device tree for the kernel, the exit from boot services and
# the runtime mapping. Included from uefi/CMakeLists.txt.
set(UEFI_ROAD_SOURCES
  uefi_entry.cpp
  cpu_state.cpp
  screen_info.cpp
  allocate_lowest_above.cpp kernel_placement.cpp
  firmware_device_tree.cpp properties_tables.cpp mem_reserve_table.cpp
  kernel_device_tree.cpp build_tree_and_exit.cpp
  exit_boot_services.cpp exit_boot_map_callback.cpp runtime_map.cpp)
list(TRANSFORM UEFI_ROAD_SOURCES PREPEND ${CMAKE_CURRENT_LIST_DIR}/)

if(VELTO_TARGET_BUILD)
  # Before the address fix-up, like the rest of the UEFI road; the globals
  # keep their load values in the writable data.
  add_library(boot_uefi_road OBJECT ${UEFI_ROAD_SOURCES}
    ${CMAKE_CURRENT_LIST_DIR}/cpu_registers_arm.cpp)
  target_compile_options(boot_uefi_road PRIVATE -fno-zero-initialized-in-bss)
  target_link_libraries(boot_uefi_road PRIVATE target_pc_relative)
  velto_boot_objects(boot_uefi_road)
else()
  # For the 32-bit host tests, which read the registers through a seam of
  # their own and run the road against the firmware double.
  add_library(host_uefi_road32 STATIC ${UEFI_ROAD_SOURCES})
  target_link_libraries(host_uefi_road32 PUBLIC host_sanitize host32)
endif()
