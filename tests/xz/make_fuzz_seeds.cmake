# The seed corpus of xz_fuzz_single_call: streams that xz-utils makes from
# text and from Arm code, in the fuzzer's input form (a first byte that
# picks whole stream or bare LZMA2 data, two bytes that size the output).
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

# seed(NAME INPUT FORM XZ-ARGUMENTS...): FORM is 01 for a whole stream, 00
# for bare LZMA2 data and 02 for bare Arm-filtered LZMA2 data; the output
# size is the input's size rounded up to the fuzzer's steps of 17 bytes.
function(seed name input form)
  file(SIZE ${inputs}/${input} size)
  math(EXPR steps "(${size} + 16) / 17")
  math(EXPR high "${steps} / 256")
  math(EXPR low "${steps} % 256")
  set(prefix ${form})
  foreach(byte ${high} ${low})
    math(EXPR byte "${byte} + 256" OUTPUT_FORMAT HEXADECIMAL)
    string(SUBSTRING ${byte} 3 2 byte)
    string(APPEND prefix ${byte})
  endforeach()
  file(WRITE ${inputs}/${name}.prefix.hex ${prefix})
  execute_process(COMMAND xxd -r -p ${inputs}/${name}.prefix.hex
    OUTPUT_FILE ${inputs}/${name}.prefix COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND xz -T1 ${ARGN} --stdout ${inputs}/${input}
    OUTPUT_FILE ${inputs}/${name}.xz COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${inputs}/${name}.prefix
    ${inputs}/${name}.xz OUTPUT_FILE ${OUT}/${name} COMMAND_ERROR_IS_FATAL ANY)
endfunction()

seed(text_preset0 text 01 -0 --check=crc32)
seed(text_preset6 text 01 -6 --check=crc32)
seed(text_preset9e text 01 -9e --check=crc32)
seed(text_check_none text 01 -6 --check=none)
seed(text_blocks text 01 -6 --check=crc32 --block-size=4KiB)
seed(text_lc0_lp2_pb0 text 01 --check=crc32 --lzma2=preset=6,lc=0,lp=2,pb=0)
seed(arm_preset6 arm_code 01 --check=crc32 --arm --lzma2=preset=6)
seed(arm_preset9e_blocks arm_code 01 --check=none --arm --lzma2=preset=9e --block-size=16KiB)
seed(tiny tiny 01 --check=crc32 --arm --lzma2=preset=6)
seed(empty empty 01 --check=crc32)
# Bare data behind the fuzzer's own headers, whose dictionary is 4 MiB.
seed(raw_text text 00 --format=raw --lzma2=preset=6,dict=1MiB)
seed(raw_arm arm_code 02 --format=raw --arm --lzma2=preset=6,dict=1MiB)
# No stream at all: the harness itself must cope with zero bytes.
file(WRITE ${inputs}/no_stream.hex "010000")
execute_process(COMMAND xxd -r -p ${inputs}/no_stream.hex OUTPUT_FILE ${OUT}/no_stream
  COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${inputs})
