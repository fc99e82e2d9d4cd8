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

# velto_add_fuzzer(name SOURCES ... [LIBS file ...] SEEDS dir
#                  [SEEDS_DEPENDS file-or-target ...] [FLAGS ...] [SECONDS n]
#                  [TRACKED_HEADERS file ...]): a libFuzzer target built with
# Debian's clang, linked with the libraries LIBS (full paths), and a short
# bounded run of it in CTest that starts from the seed corpus in `dir` (made
# by the build, see velto_seed_corpus; the run fails when it is empty or
# missing) and writes what it finds into a fresh folder beside the binary.
# Every sanitizer report ends the run with a failure.
# Each source is compiled on its own, with its own dependency file, so that
# a change to any header it includes rebuilds it (a single compile-and-link
# call writes the dependencies of its last source only). With the Ninja
# generator, TRACKED_HEADERS adds a test `name`_header_dependencies: each
# of those headers must be in the dependency file Ninja reads for one of
# the fuzzer's objects.
# A longer run: build/<dir>/<name> CORPUS SEEDS -max_total_time=3600 (README).
function(velto_add_fuzzer name)
  cmake_parse_arguments(F "" "SECONDS;SEEDS" "SOURCES;LIBS;FLAGS;SEEDS_DEPENDS;TRACKED_HEADERS"
    ${ARGN})
  if(NOT F_SECONDS)
    set(F_SECONDS 20)
  endif()
  if(NOT F_SEEDS)
    set(F_SEEDS ${CMAKE_CURRENT_BINARY_DIR}/${name}_no_seeds)
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${name})
  set(flags -std=gnu++17 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
            ${F_FLAGS})
  set(objects)
  foreach(src IN LISTS F_SOURCES)
    get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${abs})
    if(rel MATCHES "^\\.\\./")
      message(FATAL_ERROR "velto_add_fuzzer(${name}): ${src} is outside the source tree")
    endif()
    set(object ${out}_objects/${rel}.o)
    get_filename_component(object_dir ${object} DIRECTORY)
    file(MAKE_DIRECTORY ${object_dir})
    add_custom_command(OUTPUT ${object}
      COMMAND clang++ ${flags} -I${CMAKE_SOURCE_DIR} -MD -MF ${object}.d -c ${abs} -o ${object}
      DEPFILE ${object}.d
      DEPENDS ${abs}
      COMMENT "libFuzzer object ${rel} of ${name}")
    list(APPEND objects ${object})
  endforeach()
  add_custom_command(OUTPUT ${out}
    COMMAND clang++ ${flags} ${objects} ${F_LIBS} -o ${out}
    DEPENDS ${objects} ${F_LIBS}
    COMMENT "libFuzzer target ${name}")
  add_custom_target(${name}_fuzzer ALL DEPENDS ${out} ${F_SEEDS_DEPENDS})
  add_test(NAME ${name}
    COMMAND ${CMAKE_SOURCE_DIR}/tests/harness/run_fuzzer ${out} ${F_SEEDS}
            ${CMAKE_CURRENT_BINARY_DIR}/${name}_found ${F_SECONDS})
  if(F_TRACKED_HEADERS AND CMAKE_GENERATOR MATCHES "Ninja")
    add_test(NAME ${name}_header_dependencies
      COMMAND ${CMAKE_SOURCE_DIR}/tests/harness/check_recorded_headers ${CMAKE_BINARY_DIR}
              ${objects} -- ${F_TRACKED_HEADERS})
  endif()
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
