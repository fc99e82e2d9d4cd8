# Flags and helpers of the Arm build. Every component adds OBJECT libraries
# with velto_boot_objects(); velto_finish_boot_program() gathers them into
# the archive that the image builder links against a payload.

set(VELTO_LIBFDT_ROOT ${VELTO_DEPS_DIR}/armel/root/usr)
set(VELTO_LIBFDT_ARCHIVE ${VELTO_LIBFDT_ROOT}/lib/arm-linux-gnueabi/libfdt.a)
if(NOT EXISTS ${VELTO_LIBFDT_ARCHIVE})
  message(FATAL_ERROR "libfdt for armel not found under ${VELTO_DEPS_DIR}: run scripts/install-deps")
endif()
execute_process(COMMAND ${CMAKE_C_COMPILER} -print-libgcc-file-name
  OUTPUT_VARIABLE VELTO_LIBGCC OUTPUT_STRIP_TRAILING_WHITESPACE)

# The program's own code must run on the oldest family of the processor
# table, so it is compiled for ARMv4 in ARM state. Routines that need later
# instructions say so with .arch directives of their own. Most of it runs
# once per boot and is compiled for size; the decoder's hot loops and the
# copy routines choose their own optimisation (xz/, lib/).
set(VELTO_TARGET_COMMON_FLAGS
  -marm -march=armv4 -mfloat-abi=soft -fno-short-enums
  -ffreestanding -fno-builtin -fno-common -fno-stack-protector
  -ffunction-sections -fdata-sections
  -fno-unwind-tables -fno-asynchronous-unwind-tables
  -Os -g -Wall -Wextra)
add_compile_options(${VELTO_TARGET_COMMON_FLAGS}
  "$<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions;-fno-rtti;-fno-threadsafe-statics;-fno-use-cxa-atexit>")
include_directories(BEFORE ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/lib/fdt_env)
include_directories(AFTER ${VELTO_LIBFDT_ROOT}/include)

# Code that runs before the address fix-up (the memory-start check, the UEFI
# road) reaches everything relative to the program counter: position
# independent, with every symbol hidden so that nothing goes through the GOT.
# Its zero-initialised globals go to the writable data, since the bss holds
# the decompression stage's globals only and is cleared after this code ran.
add_library(target_pc_relative INTERFACE)
target_compile_options(target_pc_relative INTERFACE -fPIE -fno-zero-initialized-in-bss
  "$<$<COMPILE_LANGUAGE:C,CXX>:SHELL:-include ${CMAKE_SOURCE_DIR}/lib/pc_relative.h>")

# The decompression stage reaches its globals through the global offset
# table, which the common boot path fixes up for the load address.
add_library(target_got INTERFACE)
target_compile_options(target_got INTERFACE -fPIC)

function(velto_boot_objects)
  set_property(GLOBAL APPEND PROPERTY VELTO_BOOT_OBJECT_LIBS ${ARGN})
endfunction()

function(velto_finish_boot_program)
  get_property(libs GLOBAL PROPERTY VELTO_BOOT_OBJECT_LIBS)
  add_library(boot_program STATIC)
  foreach(lib IN LISTS libs)
    target_sources(boot_program PRIVATE $<TARGET_OBJECTS:${lib}>)
  endforeach()
  # The objects that must reach nothing through the GOT, for the build check.
  set(pc_relative_objects)
  foreach(lib IN LISTS libs)
    get_target_property(deps ${lib} LINK_LIBRARIES)
    if(deps AND "target_pc_relative" IN_LIST deps)
      list(APPEND pc_relative_objects "$<TARGET_OBJECTS:${lib}>")
    endif()
  endforeach()
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/pc-relative-objects.txt
    CONTENT "$<JOIN:${pc_relative_objects},\n>\n")
  # What the image builder needs to link the program with a payload.
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/boot-link.cfg CONTENT
"ld=${CMAKE_LINKER}
objcopy=${CMAKE_OBJCOPY}
script=${CMAKE_SOURCE_DIR}/entry/boot.ld
program=$<TARGET_FILE:boot_program>
libfdt=${VELTO_LIBFDT_ARCHIVE}
libgcc=${VELTO_LIBGCC}
")
endfunction()
