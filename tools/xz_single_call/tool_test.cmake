# The command-line decoder end to end: a stream made by xz-utils decodes to
# the original bytes with exit status 0; a damaged copy fails with the
# result's name; a stream with a check type the decoder lacks says so; an
# index that claims more output than memory can hold is an error, not an
# abort.
# Run as: cmake -DTOOL=... -DWORK=... -P tool_test.cmake
file(MAKE_DIRECTORY ${WORK})
string(REPEAT "velto boot image tool test " 4000 text)
file(WRITE ${WORK}/input.txt "${text}")

function(run_tool input expected_status expected_text)
  execute_process(COMMAND ${TOOL} ${input} ${WORK}/output.bin
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(expected_status EQUAL 0 AND NOT status EQUAL 0)
    message(FATAL_ERROR "${input}: exit ${status}: ${out}${err}")
  elseif(NOT expected_status EQUAL 0 AND status EQUAL 0)
    message(FATAL_ERROR "${input}: succeeded, expected a failure")
  endif()
  if(expected_text AND NOT "${out}${err}" MATCHES "${expected_text}")
    message(FATAL_ERROR "${input}: no ${expected_text} in: ${out}${err}")
  endif()
endfunction()

foreach(check crc32 none)
  execute_process(COMMAND xz --check=${check} --arm --lzma2=preset=6 -c ${WORK}/input.txt
    OUTPUT_FILE ${WORK}/${check}.xz COMMAND_ERROR_IS_FATAL ANY)
  run_tool(${WORK}/${check}.xz 0 "")
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/input.txt ${WORK}/output.bin
    RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "${check}: the decoded bytes differ from the input")
  endif()
endforeach()

# The CRC32 of the last block's data no longer matches after this change in
# the middle of the compressed bytes.
file(READ ${WORK}/crc32.xz hex HEX)
string(LENGTH "${hex}" length)
math(EXPR middle "${length} / 2")
string(SUBSTRING "${hex}" 0 ${middle} head)
math(EXPR rest "${middle} + 2")
string(SUBSTRING "${hex}" ${rest} -1 tail)
string(SUBSTRING "${hex}" ${middle} 2 byte)
if(byte STREQUAL "00")
  set(byte "ff")
else()
  set(byte "00")
endif()
file(WRITE ${WORK}/damaged.hex "${head}${byte}${tail}")
execute_process(COMMAND xxd -r -p ${WORK}/damaged.hex OUTPUT_FILE ${WORK}/damaged.xz
  COMMAND_ERROR_IS_FATAL ANY)
run_tool(${WORK}/damaged.xz 1 "XZ_DATA_ERROR")

execute_process(COMMAND xz --check=crc64 -c ${WORK}/input.txt OUTPUT_FILE ${WORK}/crc64.xz
  COMMAND_ERROR_IS_FATAL ANY)
run_tool(${WORK}/crc64.xz 1 "XZ_OPTIONS_ERROR")

# Stream header (CRC32 check), then an index of one record whose
# uncompressed size is 2^62 bytes, then a footer with that index's size.
string(CONCAT huge_index
  "fd377a585a000001" "6922de36"
  "00" "01" "10" "808080808080808040" "00000000"
  "00000000" "03000000" "0001" "595a")
file(WRITE ${WORK}/huge_index.hex "${huge_index}")
execute_process(COMMAND xxd -r -p ${WORK}/huge_index.hex OUTPUT_FILE ${WORK}/huge_index.xz
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${TOOL} ${WORK}/huge_index.xz ${WORK}/output.bin
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status STREQUAL "1" OR NOT err MATCHES "cannot allocate 4611686018427387904 bytes")
  message(FATAL_ERROR "huge index: exit ${status}: ${out}${err}")
endif()
