# Runs vistrel-view once and checks how it ended. Run with cmake -P and:
#   VIEWER     the viewer executable, or scripts/view.sh
#   EMULATOR   what runs it (Wine when cross-building; empty for view.sh)
#   ARGS       its arguments, separated by "|"
#   EXIT       the exit code it must end with
#   STDOUT, STDERR  regular expressions its output must match (optional); a
#              run that succeeds must leave stderr empty
#   OUTPUT     the image file it is asked to write: removed first; afterwards
#              it must exist when EXIT is 0, in the format its extension
#              names (by its first bytes), and must not when EXIT is not
#   PNG_SIZE   WxH the PNG's header must state
#   WITHOUT_SHADERS  a folder to run a copy of the viewer and Vistrel.dll from,
#              without the shader files beside them
#   ALSO_WITHOUT_DISPLAY  run it a second time with DISPLAY unset, which must
#              end the same way with the same output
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
string(MD5 run_id "${VIEWER}${ARGS}${WITHOUT_SHADERS}")
set(stdout_file "${CMAKE_CURRENT_BINARY_DIR}/viewer-${run_id}.out")
set(stderr_file "${CMAKE_CURRENT_BINARY_DIR}/viewer-${run_id}.err")
# One run; sets code, out and err. Its arguments go to cmake -E env.
macro(run_viewer)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env ${ARGN} ${emulator} "${viewer}" ${args}
                  RESULT_VARIABLE code OUTPUT_FILE "${stdout_file}" ERROR_FILE "${stderr_file}")
  file(READ "${stdout_file}" out)
  file(READ "${stderr_file}" err)
  file(REMOVE "${stdout_file}" "${stderr_file}")
endmacro()
run_viewer()
get_filename_component(viewer_name "${VIEWER}" NAME)
string(REPLACE ";" " " command_line "${args}")
set(report "${viewer_name} ${command_line}\nexit code: ${code}\nstdout: ${out}\nstderr: ${err}")
if(ALSO_WITHOUT_DISPLAY)
  set(first "${code}|${out}|${err}")
  run_viewer(--unset=DISPLAY)
  if(NOT "${code}|${out}|${err}" STREQUAL "${first}")
    message(FATAL_ERROR "without DISPLAY it ended otherwise\nexit code: ${code}\nstdout: ${out}\nstderr: ${err}"
                        "\nwith DISPLAY:\n${report}")
  endif()
endif()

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
  # The first bytes of each format; a PNG's IHDR chunk (length, type, width,
  # height) follows its signature.
  file(READ "${OUTPUT}" header LIMIT 24 HEX)
  string(TOLOWER "${OUTPUT}" lower_output)
  if(lower_output MATCHES "\\.png$")
    set(format PNG)
    set(magic "^89504e470d0a1a0a0000000d49484452")
  elseif(lower_output MATCHES "\\.jpe?g$")
    set(format JPEG)
    set(magic "^ffd8ff")
  elseif(lower_output MATCHES "\\.bmp$")
    set(format BMP)
    set(magic "^424d")
  else()
    set(format TIFF)
    set(magic "^(49492a00|4d4d002a)")
  endif()
  if(NOT header MATCHES "${magic}")
    message(FATAL_ERROR "${OUTPUT} is not a ${format} file (starts ${header})\n${report}")
  endif()
  if(PNG_SIZE)
    string(SUBSTRING "${header}" 32 8 width_hex)
    string(SUBSTRING "${header}" 40 8 height_hex)
    math(EXPR width "0x${width_hex}")
    math(EXPR height "0x${height_hex}")
    if(NOT "${width}x${height}" STREQUAL "${PNG_SIZE}")
      message(FATAL_ERROR "${OUTPUT} is ${width}x${height}, expected ${PNG_SIZE}\n${report}")
    endif()
  endif()
endif()
