# One place for compiler flags. `vistrel_flags` carries what the project's own
# code is built with: warnings as errors, and single-precision arithmetic that
# rounds every operation once (SSE, no x87 wide registers, no contraction).
add_library(vistrel_flags INTERFACE)

if(MSVC)
  target_compile_options(vistrel_flags INTERFACE /W4 /WX /fp:precise /EHsc)
  # x64 always computes with SSE and knows no /arch:SSE2.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    target_compile_options(vistrel_flags INTERFACE /arch:SSE2)
  endif()
  target_compile_definitions(vistrel_flags INTERFACE UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
  # Reproducible release binaries: a hash of the content where the compiler
  # and the linker would write the time. The configurations that ship only;
  # the others link incrementally.
  target_compile_options(vistrel_flags INTERFACE $<$<CONFIG:Release,MinSizeRel>:/Brepro>)
  target_link_options(vistrel_flags INTERFACE $<$<CONFIG:Release,MinSizeRel>:/Brepro>)
else()
  target_compile_options(vistrel_flags INTERFACE
    -Wall -Wextra -Werror
    -msse2 -mfpmath=sse -ffp-contract=off)
  target_compile_definitions(vistrel_flags INTERFACE UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
  if(MINGW)
    # The host ships no MinGW runtime DLLs: link the C++ runtime, libgcc and
    # winpthread statically so only Windows system DLLs are imported.
    target_link_options(vistrel_flags INTERFACE -static -static-libgcc -static-libstdc++)
    # No link time in the image headers and the export table.
    target_link_options(vistrel_flags INTERFACE -Wl,--no-insert-timestamp)
  endif()
  # Builds from other folders give the same bytes: no source or build folder
  # in __FILE__ or debug information. The build folder may sit inside the
  # source folder, so its map comes last (the last match wins). Link-time
  # optimisation writes its debug information at the link, so the link gets
  # the maps too.
  set(vistrel_prefix_maps
    -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
    -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
  target_compile_options(vistrel_flags INTERFACE ${vistrel_prefix_maps})
  target_link_options(vistrel_flags INTERFACE ${vistrel_prefix_maps})
  # __DATE__ and __TIME__ would put the time of the build in: an error.
  target_compile_options(vistrel_flags INTERFACE -Wdate-time)
  # Link-time optimisation tags each object's sections with a random number
  # unless given a seed; the object's path differs per file, not per build.
  foreach(language C CXX)
    string(APPEND CMAKE_${language}_COMPILE_OBJECT " -frandom-seed=<OBJECT>")
  endforeach()
endif()
