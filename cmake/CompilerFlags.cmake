# One place for compiler flags. `vistrel_flags` carries what the project's own
# code is built with: warnings as errors, and single-precision arithmetic that
# rounds every operation once (SSE, no x87 wide registers, no contraction).
add_library(vistrel_flags INTERFACE)

if(MSVC)
  target_compile_options(vistrel_flags INTERFACE /W4 /WX /fp:precise /arch:SSE2 /EHsc)
  target_compile_definitions(vistrel_flags INTERFACE UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
else()
  target_compile_options(vistrel_flags INTERFACE
    -Wall -Wextra -Werror
    -msse2 -mfpmath=sse -ffp-contract=off)
  target_compile_definitions(vistrel_flags INTERFACE UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
  if(MINGW)
    # The host ships no MinGW runtime DLLs: link the C++ runtime, libgcc and
    # winpthread statically so only Windows system DLLs are imported.
    target_link_options(vistrel_flags INTERFACE -static -static-libgcc -static-libstdc++)
  endif()
endif()
