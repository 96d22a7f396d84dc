# Vistrel's CMake package, installed beside both architectures' builds:
#
#   find_package(Vistrel 0.0.1 CONFIG REQUIRED)
#   target_link_libraries(host PRIVATE Vistrel::Vistrel)
#   vistrel_copy_runtime(host)
#
# Vistrel::Vistrel is Vistrel.dll with its import library and the folder of
# RenderingPipelinePlugin.h, for the architecture the consuming project builds
# for (CMAKE_SIZEOF_VOID_P): the 32-bit or the 64-bit DLL. Microsoft's
# toolchains link Vistrel.lib, MinGW's Vistrel.dll.a. vistrel_copy_runtime
# copies Vistrel.dll and the two shader files that the plug-in reads from its
# host's folder beside the target's binary after each build of it.
get_filename_component(_vistrel_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(_vistrel_arch x64)
elseif(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(_vistrel_arch x86)
else()
  set(Vistrel_FOUND FALSE)
  set(Vistrel_NOT_FOUND_MESSAGE
      "Vistrel needs to know the target's architecture: enable C or C++ in project() before find_package(Vistrel)")
  return()
endif()

set(_vistrel_bin "${_vistrel_root}/${_vistrel_arch}/bin")
if(MSVC OR CMAKE_CXX_SIMULATE_ID STREQUAL "MSVC" OR CMAKE_C_SIMULATE_ID STREQUAL "MSVC")
  set(_vistrel_import_library "${_vistrel_root}/${_vistrel_arch}/lib/Vistrel.lib")
else()
  set(_vistrel_import_library "${_vistrel_root}/${_vistrel_arch}/lib/Vistrel.dll.a")
endif()
foreach(_vistrel_file "${_vistrel_bin}/Vistrel.dll" "${_vistrel_bin}/GeneralVertexShader.cso"
                      "${_vistrel_bin}/GeneralPixelShader.cso" "${_vistrel_import_library}")
  if(NOT EXISTS "${_vistrel_file}")
    set(Vistrel_FOUND FALSE)
    set(Vistrel_NOT_FOUND_MESSAGE
        "this Vistrel install in ${_vistrel_root} holds no ${_vistrel_arch} build: ${_vistrel_file} is missing")
    return()
  endif()
endforeach()

if(NOT TARGET Vistrel::Vistrel)
  add_library(Vistrel::Vistrel SHARED IMPORTED)
  set_target_properties(Vistrel::Vistrel PROPERTIES
    IMPORTED_LOCATION "${_vistrel_bin}/Vistrel.dll"
    IMPORTED_IMPLIB "${_vistrel_import_library}"
    INTERFACE_INCLUDE_DIRECTORIES "${_vistrel_root}/include"
    VISTREL_SHADER_FILES "${_vistrel_bin}/GeneralVertexShader.cso;${_vistrel_bin}/GeneralPixelShader.cso")
endif()

function(vistrel_copy_runtime target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different
            $<TARGET_FILE:Vistrel::Vistrel> $<TARGET_PROPERTY:Vistrel::Vistrel,VISTREL_SHADER_FILES>
            $<TARGET_FILE_DIR:${target}>
    COMMAND_EXPAND_LISTS VERBATIM)
endfunction()

unset(_vistrel_arch)
unset(_vistrel_bin)
unset(_vistrel_file)
unset(_vistrel_import_library)
unset(_vistrel_root)
