# Host side: unit tests, fuzzers, tools and the QEMU boots.
set(VELTO_TARGET_DIR ${CMAKE_BINARY_DIR}/target)
include_directories(${CMAKE_SOURCE_DIR})

find_package(GTest REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LZMA REQUIRED IMPORTED_TARGET liblzma)
find_library(VELTO_HOST_LIBFDT NAMES libfdt.a fdt REQUIRED)

# Every host test runs under AddressSanitizer and UndefinedBehaviorSanitizer.
add_library(host_sanitize INTERFACE)
target_compile_options(host_sanitize INTERFACE
  -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
target_link_options(host_sanitize INTERFACE -fsanitize=address,undefined)

# The UEFI road's tests run as 32-bit code, so that pointers, UINTN and long
# have the widths they have on the target. GoogleTest is built from Debian's
# sources for that, and libfdt is Debian's i386 archive.
add_library(host32 INTERFACE)
target_compile_options(host32 INTERFACE -m32)
target_link_options(host32 INTERFACE -m32)
add_subdirectory(/usr/src/googletest/googletest ${CMAKE_BINARY_DIR}/gtest32 EXCLUDE_FROM_ALL)
target_link_libraries(gtest PUBLIC host32)
set(VELTO_HOST32_LIBFDT ${VELTO_DEPS_DIR}/i386/root/usr/lib/i386-linux-gnu/libfdt.a)

# velto_add_test(NAME SOURCES... [LIBS ...] [HOST32]): a GoogleTest binary,
# sanitized, registered with CTest.
function(velto_add_test name)
  cmake_parse_arguments(T "HOST32" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${T_UNPARSED_ARGUMENTS})
  if(T_HOST32)
    target_link_libraries(${name} PRIVATE ${T_LIBS} gtest_main gtest host_sanitize)
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main host_sanitize)
  endif()
  add_test(NAME ${name} COMMAND ${name})
endfunction()

# velto_add_fuzzer(name SOURCES ... SEEDS dir [SEEDS_DEPENDS file-or-target ...]
#                  [FLAGS ...] [SECONDS n]): a libFuzzer target built with
# Debian's clang, and a short bounded run of it in CTest that starts from the
# seed corpus in `dir` (made by the build, see velto_seed_corpus; the run
# fails when it is empty or missing) and writes what it finds into a fresh
# folder beside the binary. Every sanitizer report ends the run with a
# failure.
# A longer run: build/<dir>/<name> CORPUS SEEDS -max_total_time=3600 (README).
function(velto_add_fuzzer name)
  cmake_parse_arguments(F "" "SECONDS;SEEDS" "SOURCES;FLAGS;SEEDS_DEPENDS" ${ARGN})
  if(NOT F_SECONDS)
    set(F_SECONDS 20)
  endif()
  if(NOT F_SEEDS)
    set(F_SEEDS ${CMAKE_CURRENT_BINARY_DIR}/${name}_no_seeds)
  endif()
  set(sources)
  foreach(src IN LISTS F_SOURCES)
    get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND sources ${abs})
  endforeach()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${name})
  add_custom_command(OUTPUT ${out}
    COMMAND clang++ -std=gnu++17 -g -O1 -fsanitize=fuzzer,address,undefined
            -fno-sanitize-recover=all -I${CMAKE_SOURCE_DIR} ${F_FLAGS} ${sources}
            -MD -MF ${out}.d -o ${out}
    DEPFILE ${out}.d
    DEPENDS ${sources}
    COMMENT "libFuzzer target ${name}")
  add_custom_target(${name}_fuzzer ALL DEPENDS ${out} ${F_SEEDS_DEPENDS})
  add_test(NAME ${name}
    COMMAND ${CMAKE_SOURCE_DIR}/tests/harness/run_fuzzer ${out} ${F_SEEDS}
            ${CMAKE_CURRENT_BINARY_DIR}/${name}_found ${F_SECONDS})
endfunction()

# velto_seed_corpus(dir generator [COMMANDS ...] [DEPENDS ...]): the seed
# corpus that the host program `generator` (a target, run as: generator DIR)
# writes into `dir`, after any further COMMANDS (COMMAND lines of
# add_custom_command) that write seeds there too; made afresh whenever the
# generator or one of DEPENDS changes. Pass `dir` as velto_add_fuzzer's SEEDS
# and `dir`.stamp as its SEEDS_DEPENDS.
function(velto_seed_corpus dir generator)
  cmake_parse_arguments(S "" "" "COMMANDS;DEPENDS" ${ARGN})
  add_custom_command(OUTPUT ${dir}.stamp
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${dir}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    ${S_COMMANDS}
    COMMAND ${generator} ${dir}
    COMMAND ${CMAKE_COMMAND} -E touch ${dir}.stamp
    DEPENDS ${generator} ${S_DEPENDS}
    COMMENT "Seed corpus ${dir}")
endfunction()
