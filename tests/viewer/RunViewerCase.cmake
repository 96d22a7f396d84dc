# Runs vistrel-view once and checks how it ended. Run with cmake -P and:
#   VIEWER     the viewer executable
#   EMULATOR   what runs it (Wine when cross-building; may be empty)
#   ARGS       its arguments, separated by "|"
#   EXIT       the exit code it must end with
#   STDOUT, STDERR  regular expressions its output must match (optional); a
#              run that succeeds must leave stderr empty
#   OUTPUT     the PNG it is asked to write: removed first; afterwards it must
#              exist when EXIT is 0 and must not when EXIT is not
#   PNG_SIZE   WxH the PNG's header must state
#   WITHOUT_SHADERS  a folder to run a copy of the viewer and Vistrel.dll from,
#              without the shader files beside them
string(REPLACE "|" ";" args "${ARGS}")
string(REPLACE "|" ";" emulator "${EMULATOR}")

if(OUTPUT)
  file(REMOVE "${OUTPUT}")
  get_filename_component(output_folder "${OUTPUT}" DIRECTORY)
  file(MAKE_DIRECTORY "${output_folder}")
endif()

set(viewer "${VIEWER}")
if(WITHOUT_SHADERS)
  get_filename_component(bin "${VIEWER}" DIRECTORY)
  get_filename_component(viewer_name "${VIEWER}" NAME)
  file(REMOVE_RECURSE "${WITHOUT_SHADERS}")
  file(MAKE_DIRECTORY "${WITHOUT_SHADERS}")
  file(COPY "${VIEWER}" "${bin}/Vistrel.dll" DESTINATION "${WITHOUT_SHADERS}")
  set(viewer "${WITHOUT_SHADERS}/${viewer_name}")
endif()

# Into files, not pipes: a wineserver that this run starts inherits the
# viewer's handles, and reading a pipe would wait until the server exits.
string(MD5 run_id "${ARGS}${WITHOUT_SHADERS}")
set(stdout_file "${CMAKE_CURRENT_BINARY_DIR}/viewer-${run_id}.out")
set(stderr_file "${CMAKE_CURRENT_BINARY_DIR}/viewer-${run_id}.err")
execute_process(COMMAND ${emulator} "${viewer}" ${args}
                RESULT_VARIABLE code OUTPUT_FILE "${stdout_file}" ERROR_FILE "${stderr_file}")
file(READ "${stdout_file}" out)
file(READ "${stderr_file}" err)
file(REMOVE "${stdout_file}" "${stderr_file}")
string(REPLACE ";" " " command_line "${args}")
set(report "vistrel-view ${command_line}\nexit code: ${code}\nstdout: ${out}\nstderr: ${err}")

if(NOT code STREQUAL "${EXIT}")
  message(FATAL_ERROR "expected exit code ${EXIT}\n${report}")
endif()
if(DEFINED STDOUT AND NOT out MATCHES "${STDOUT}")
  message(FATAL_ERROR "stdout does not match \"${STDOUT}\"\n${report}")
endif()
if(DEFINED STDERR AND NOT err MATCHES "${STDERR}")
  message(FATAL_ERROR "stderr does not match \"${STDERR}\"\n${report}")
endif()
if(EXIT EQUAL 0 AND NOT err STREQUAL "")
  message(FATAL_ERROR "a successful run printed errors\n${report}")
endif()

if(OUTPUT AND NOT EXIT EQUAL 0 AND EXISTS "${OUTPUT}")
  message(FATAL_ERROR "a failed run left ${OUTPUT} behind\n${report}")
endif()
if(OUTPUT AND EXIT EQUAL 0)
  if(NOT EXISTS "${OUTPUT}")
    message(FATAL_ERROR "${OUTPUT} was not written\n${report}")
  endif()
  # The signature, then the IHDR chunk: length, type, width, height.
  file(READ "${OUTPUT}" header LIMIT 24 HEX)
  string(SUBSTRING "${header}" 0 16 signature)
  string(SUBSTRING "${header}" 24 8 chunk_type)
  string(SUBSTRING "${header}" 32 8 width_hex)
  string(SUBSTRING "${header}" 40 8 height_hex)
  if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT chunk_type STREQUAL "49484452")
    message(FATAL_ERROR "${OUTPUT} is not a PNG file (starts ${header})\n${report}")
  endif()
  math(EXPR width "0x${width_hex}")
  math(EXPR height "0x${height_hex}")
  if(PNG_SIZE AND NOT "${width}x${height}" STREQUAL "${PNG_SIZE}")
    message(FATAL_ERROR "${OUTPUT} is ${width}x${height}, expected ${PNG_SIZE}\n${report}")
  endif()
endif()
