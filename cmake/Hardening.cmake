# The protections Windows' binary checks look for, for the code that ships in
# Vistrel.dll (and for the benchmark's hand-made frame, which must do the
# same work). Two parts: `vistrel_hardened_code` compiles code with them, and
# `vistrel_hardened_image` links an image that declares them. ASLR, DEP and
# (64-bit) high-entropy ASLR are the linker's defaults already.
#
# - Control Flow Guard: every indirect call goes through a guard check, and
#   the image lists the functions that may be called indirectly.
# - Stack protector: functions with arrays or address-taken locals check a
#   guard value on return.
# - x86: NO_SEH. The code registers no structured exception handler (the
#   DLL's code uses no exceptions at all, src/CMakeLists.txt); a SafeSEH
#   table cannot be made, as MinGW GCC's static libraries, which the test
#   and benchmark programs link, carry no SafeSEH marking.
# - x64: marked compatible with CET shadow stacks.
# - A correct PE checksum (vistrel_pe_checksum below).
# - No runtime pseudo-relocations: a reference to another DLL's data that only
#   a runtime's start-up could patch at load time fails the link. Vistrel.dll
#   has no runtime to patch it, so it would read the unpatched word; and the
#   patching makes read-only pages writable while it runs.
add_library(vistrel_hardened_code INTERFACE)
add_library(vistrel_hardened_image INTERFACE)

if(MSVC)
  target_compile_options(vistrel_hardened_code INTERFACE /guard:cf /GS)
  # lld-link: with no setjmp in the code there is no long-jump table, as for
  # MinGW below (a /guard:nolongjmp of its own would turn the guard off).
  if(CMAKE_LINKER MATCHES "lld-link")
    target_link_options(vistrel_hardened_image INTERFACE /guard:cf,nolongjmp /RELEASE)
  else()
    target_link_options(vistrel_hardened_image INTERFACE /guard:cf /RELEASE)
  endif()
  if(VISTREL_ARCH STREQUAL "x64")
    target_link_options(vistrel_hardened_image INTERFACE /CETCOMPAT)
  elseif(CMAKE_LINKER MATCHES "lld-link")
    # lld-link marks the image NO_SEH, as the MinGW link below does.
    target_link_options(vistrel_hardened_image INTERFACE /SAFESEH:NO /noseh)
  else()
    # Microsoft's linker has no such mark: an empty SafeSEH table.
    target_link_options(vistrel_hardened_image INTERFACE /SAFESEH)
  endif()
elseif(MINGW)
  target_compile_options(vistrel_hardened_code INTERFACE -mguard=cf -fstack-protector-strong)
  # The protected code calls no setjmp: there is no long-jump table, and the
  # load configuration does not announce one.
  target_link_options(vistrel_hardened_image INTERFACE -Wl,--guard-cf -Wl,--no-guard-longjmp)
  target_link_options(vistrel_hardened_image INTERFACE -Wl,--disable-runtime-pseudo-reloc)
  if(VISTREL_ARCH STREQUAL "x64")
    # The MinGW driver has no flag of its own for it; lld-link's is passed on.
    target_link_options(vistrel_hardened_image INTERFACE -Wl,-Xlink=-cetcompat)
  else()
    target_link_options(vistrel_hardened_image INTERFACE -Wl,--no-seh)
  endif()
endif()

# vistrel_pe_checksum(TARGET): writes the PE checksum into TARGET's file after
# it is built, and after any POST_BUILD step given before this call (the
# strip, which would leave the checksum 0). lld-link's /release computes it at
# link time only; Microsoft's linker needs neither (/RELEASE above).
function(vistrel_pe_checksum target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/pe-checksum.py $<TARGET_FILE:${target}>
    VERBATIM)
  # A changed script relinks the image, which then gets the checksum it writes.
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/pe-checksum.py)
endfunction()
