# Streams that liblzma makes for the decoder's edge cases, written by the
# build into BUILD/tests/xz/stream_fixtures (NAME.xz and manifest.txt; see
# make_stream_fixtures.cpp), and the host test that decodes them all.
set(XZ_STREAM_FIXTURES_DIR ${CMAKE_CURRENT_BINARY_DIR}/stream_fixtures)
add_executable(make_stream_fixtures make_stream_fixtures.cpp lzma2_chunks.cpp liblzma_encoders.cpp
  stream_assembly.cpp)
target_link_libraries(make_stream_fixtures PRIVATE xz_test_support xz_stream_edit)
add_custom_command(OUTPUT ${XZ_STREAM_FIXTURES_DIR}/manifest.txt
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${XZ_STREAM_FIXTURES_DIR}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${XZ_STREAM_FIXTURES_DIR}
  COMMAND make_stream_fixtures ${XZ_STREAM_FIXTURES_DIR}
  DEPENDS make_stream_fixtures ${XZ_TEST_ARM_RUNTIME}
  COMMENT "XZ stream fixtures")
add_custom_target(xz_stream_fixtures ALL DEPENDS ${XZ_STREAM_FIXTURES_DIR}/manifest.txt)

velto_add_test(xz_stream_fixtures_test SOURCES stream_fixtures_test.cpp LIBS xz_test_support)
target_compile_definitions(xz_stream_fixtures_test PRIVATE
  STREAM_FIXTURES_DIR="${XZ_STREAM_FIXTURES_DIR}")
add_dependencies(xz_stream_fixtures_test xz_stream_fixtures)

# The same test built 32-bit, as the decoder runs on the target, against
# Debian's i386 liblzma.
set(XZ_HOST32_LIBLZMA ${VELTO_DEPS_DIR}/i386-liblzma/root/usr/lib/i386-linux-gnu/liblzma.a)
velto_add_test(xz_stream_fixtures_test32 HOST32
  SOURCES stream_fixtures_test.cpp single_call.cpp liblzma_reference.cpp test_heap.cpp corpus.cpp
          ${VELTO_XZ_SOURCES}
  LIBS ${XZ_HOST32_LIBLZMA})
target_compile_definitions(xz_stream_fixtures_test32 PRIVATE
  STREAM_FIXTURES_DIR="${XZ_STREAM_FIXTURES_DIR}")
add_dependencies(xz_stream_fixtures_test32 xz_stream_fixtures)
