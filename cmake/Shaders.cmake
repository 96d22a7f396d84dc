# Compiles the plug-in's two shaders into bin/, beside the DLL, the tests and
# the tools, as the plug-in reads them from its host's folder. Microsoft's
# compiler uses the Windows SDK's fxc; every other build compiles them with
# the project's own vistrel-shader-compiler, run through the emulator (Wine)
# when cross-building.
set(VISTREL_SHADER_DIR ${PROJECT_SOURCE_DIR}/shaders)

# Shader byte code does not depend on the processor: a build for a second
# architecture can take the files another build compiled instead of compiling
# them again.
set(VISTREL_PREBUILT_SHADER_DIR "" CACHE PATH
    "A folder of .cso files that an earlier build compiled from these sources; empty to compile here")

# Multi-config generators put executables in a folder per configuration.
get_property(vistrel_multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
if(vistrel_multi_config)
  set(VISTREL_SHADER_OUTPUT_DIR ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/$<CONFIG>)
else()
  set(VISTREL_SHADER_OUTPUT_DIR ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
endif()

if(VISTREL_PREBUILT_SHADER_DIR)
  # Nothing to compile with.
elseif(MSVC AND CMAKE_HOST_WIN32)
  file(TO_CMAKE_PATH "$ENV{WindowsSdkVerBinPath}" vistrel_sdk_bin)
  find_program(VISTREL_FXC fxc HINTS ${vistrel_sdk_bin}/x64 ${vistrel_sdk_bin}/x86 REQUIRED
               DOC "The Windows SDK's HLSL compiler")
elseif(MSVC)
  # Microsoft's options cross-building: the shader compiler is a MinGW
  # program, so the shaders come from a MinGW build of the same sources.
  message(FATAL_ERROR "Building with Microsoft's options here takes the shaders of a MinGW build: "
                      "set VISTREL_PREBUILT_SHADER_DIR to its bin folder (docs/release.md)")
else()
  add_subdirectory(${PROJECT_SOURCE_DIR}/tools/shader-compiler ${CMAKE_BINARY_DIR}/tools/shader-compiler)
endif()

# vistrel_compile_shader(SOURCE PROFILE OUTPUT_VARIABLE): compiles the HLSL
# file SOURCE, entry point main, to <its name>.cso in the executables' folder
# (or copies it from VISTREL_PREBUILT_SHADER_DIR), and sets OUTPUT_VARIABLE to
# that file's path.
function(vistrel_compile_shader source profile output_variable)
  get_filename_component(name ${source} NAME_WE)
  set(output ${VISTREL_SHADER_OUTPUT_DIR}/${name}.cso)
  if(VISTREL_PREBUILT_SHADER_DIR)
    set(prebuilt ${VISTREL_PREBUILT_SHADER_DIR}/${name}.cso)
    add_custom_command(
      OUTPUT ${output}
      COMMAND ${CMAKE_COMMAND} -E copy ${prebuilt} ${output}
      DEPENDS ${prebuilt}
      COMMENT "Copying shader ${name}.cso from ${VISTREL_PREBUILT_SHADER_DIR}"
      VERBATIM)
    set(${output_variable} ${output} PARENT_SCOPE)
    return()
  endif()
  if(VISTREL_FXC)
    set(command ${VISTREL_FXC} /nologo /T ${profile} /E main /Fo ${output} ${source})
    set(tool)
  else()
    set(command ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:vistrel-shader-compiler> ${source} main ${profile} ${output})
    set(tool vistrel-shader-compiler)
  endif()
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VISTREL_SHADER_OUTPUT_DIR}
    COMMAND ${command}
    DEPENDS ${source} ${tool}
    COMMENT "Compiling shader ${name}.hlsl (${profile})"
    VERBATIM)
  set(${output_variable} ${output} PARENT_SCOPE)
endfunction()

vistrel_compile_shader(${VISTREL_SHADER_DIR}/GeneralVertexShader.hlsl vs_4_0 vertex_shader_output)
vistrel_compile_shader(${VISTREL_SHADER_DIR}/GeneralPixelShader.hlsl ps_4_0 pixel_shader_output)
set(vistrel_shader_outputs ${vertex_shader_output} ${pixel_shader_output})

add_custom_target(vistrel_shaders ALL DEPENDS ${vistrel_shader_outputs})
install(FILES ${vistrel_shader_outputs} DESTINATION ${VISTREL_ARCH}/bin)
