# The seed corpus of xz_fuzz_single_call: streams that xz-utils makes from
# text and from Arm code, in the fuzzer's input form (three bytes that pick
# whole stream or bare LZMA2 data, the output's offset and its size, see
# fuzz_single_call.cpp), each with an output of exactly the size it decodes
# to.
# Run as: cmake -DOUT=dir -DARM_CODE=file -P make_fuzz_seeds.cmake
set(inputs ${OUT}_inputs)
file(REMOVE_RECURSE ${OUT} ${inputs})
file(MAKE_DIRECTORY ${OUT} ${inputs})

set(text "")
foreach(i RANGE 1500)
  math(EXPR pick "${i} % 7")
  string(APPEND text "line ${i}: the boot image decompresses kernel ${pick} to memory at ${i}0\n")
endforeach()
file(WRITE ${inputs}/text "${text}")
file(WRITE ${inputs}/tiny "V")
file(WRITE ${inputs}/empty "")
configure_file(${ARM_CODE} ${inputs}/arm_code COPYONLY)

# seed(NAME INPUT FORM OFFSET XZ-ARGUMENTS...): FORM is 1 for a whole
# stream, 0 for LZMA2 data behind the fuzzer's own headers and 2 for
# Arm-filtered LZMA2 data there; OFFSET (0-3) places the output. For forms
# 0 and 2 the seed is xz's stream (check None) without its stream header
# and its 12-byte block header, which the fuzzer's headers then replace.
function(seed name input form offset)
  file(SIZE ${inputs}/${input} size)
  if(size GREATER_EQUAL 1048576)
    message(FATAL_ERROR "${input}: ${size} bytes, more than the fuzzer's output can hold")
  endif()
  math(EXPR first "${form} | ${offset} << 2 | (${size} >> 16) << 4")
  math(EXPR second "(${size} >> 8) & 255")
  math(EXPR third "${size} & 255")
  set(prefix "")
  foreach(byte ${first} ${second} ${third})
    math(EXPR byte "${byte} + 256" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING ${byte} 3 2 byte)
    string(APPEND prefix ${byte})
  endforeach()
  file(WRITE ${inputs}/${name}.prefix.hex ${prefix})
  execute_process(COMMAND xxd -r -p ${inputs}/${name}.prefix.hex
    OUTPUT_FILE ${inputs}/${name}.prefix COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND xz -T1 ${ARGN} --stdout ${inputs}/${input}
    OUTPUT_FILE ${inputs}/${name}.xz COMMAND_ERROR_IS_FATAL ANY)
  set(stream ${inputs}/${name}.xz)
  if(NOT form EQUAL 1)
    file(READ ${stream} block_header_size OFFSET 12 LIMIT 1 HEX)
    if(NOT block_header_size STREQUAL "02")
      message(FATAL_ERROR "${name}: xz made a block header of another size")
    endif()
    set(stream ${inputs}/${name}.tail)
    execute_process(COMMAND tail -c +25 ${inputs}/${name}.xz
      OUTPUT_FILE ${stream} COMMAND_ERROR_IS_FATAL ANY)
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${inputs}/${name}.prefix
    ${stream} OUTPUT_FILE ${OUT}/${name} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

seed(text_preset0 text 1 0 -0 --check=crc32)
seed(text_preset6 text 1 1 -6 --check=crc32)
seed(text_preset9e text 1 2 -9e --check=crc32)
seed(text_check_none text 1 3 -6 --check=none)
seed(text_blocks text 1 0 -6 --check=crc32 --block-size=4KiB)
seed(text_lc0_lp2_pb0 text 1 1 --check=crc32 --lzma2=preset=6,lc=0,lp=2,pb=0)
seed(arm_preset6 arm_code 1 2 --check=crc32 --arm --lzma2=preset=6)
seed(arm_preset9e_blocks arm_code 1 3 --check=none --arm --lzma2=preset=9e --block-size=16KiB)
seed(tiny tiny 1 0 --check=crc32 --arm --lzma2=preset=6)
seed(empty empty 1 1 --check=crc32)
# Behind the fuzzer's own headers, whose dictionary is 4 MiB.
seed(raw_text text 0 2 --check=none --lzma2=preset=6,dict=1MiB)
seed(raw_arm arm_code 2 3 --check=none --arm --lzma2=preset=6,dict=1MiB)

# Outputs that end in a match, or in literals after one, at distances where
# the match copy takes its byte, word or 16-byte paths, each at every
# offset: a copy that may run on past the match must still stop at the
# output's last byte. After its first period the run is 290 bytes long,
# a match of 273 bytes and one of 17, one past a 16-byte step; 1-3 or 14-15
# literals after it leave too little room for a whole word or step.
set(alphabet 0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ)
foreach(distance 1 3 4 8 16 32)
  string(SUBSTRING ${alphabet} 0 ${distance} period)
  string(REPEAT ${period} 300 run)
  math(EXPR length "${distance} + 290")
  string(SUBSTRING ${run} 0 ${length} run)
  foreach(tail 0 1 2 3 14 15)
    string(SUBSTRING "!%&()*+,-./:<=>?" 0 ${tail} after)
    set(input end_match_${distance}_${tail})
    file(WRITE ${inputs}/${input} "${run}${after}")
    foreach(offset 0 1 2 3)
      seed(${input}_at_${offset} ${input} 1 ${offset} --check=crc32 --lzma2=preset=6)
    endforeach()
  endforeach()
endforeach()
# No stream at all: the harness itself must cope with zero bytes.
file(WRITE ${inputs}/no_stream.hex "010000")
execute_process(COMMAND xxd -r -p ${inputs}/no_stream.hex OUTPUT_FILE ${OUT}/no_stream
  COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${inputs})
