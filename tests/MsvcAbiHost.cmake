# How the suite builds a host as Microsoft's tools would, with no C runtime:
# clang in MSVC mode and lld-link, against MinGW's headers and import
# libraries (docs/host-guide.md gives the same commands). Not the project's
# compiler, so each host is built by custom commands from these:
# - VISTREL_MSVC_HOST_COMPILE: the compile command up to its sources;
# - VISTREL_MSVC_HOST_LINK: the link command up to its inputs and output;
# - VISTREL_MSVC_HOST_LIBRARIES: the system's import libraries every host takes.
# -fgnuc-version and _X86_ or _AMD64_ let MinGW's headers parse in MSVC mode;
# the frame pointer keeps locals off the stack pointer, which the hosts check
# around every call; stack probes would need the C runtime's __chkstk.
find_program(VISTREL_CLANG clang-16 REQUIRED)
find_program(VISTREL_LLD_LINK lld-link-16 REQUIRED)
find_path(VISTREL_MINGW_INCLUDE d3d10.h REQUIRED)
set(VISTREL_MSVC_HOST_LIBRARIES)
foreach(library kernel32 user32 d3d10)
  find_library(VISTREL_MINGW_${library} ${library} REQUIRED)
  list(APPEND VISTREL_MSVC_HOST_LIBRARIES ${VISTREL_MINGW_${library}})
endforeach()

# Microsoft's 32-bit ABI (__thiscall, callee-popped arguments) or its one x64
# calling convention.
if(VISTREL_ARCH STREQUAL "x64")
  set(host_target x86_64-pc-windows-msvc)
  # Unwind tables, which -ffreestanding -fno-exceptions would leave out: a
  # debugger walks the host's frames by them.
  set(host_arch_flags -D_AMD64_ -funwind-tables)
  set(host_link_flags)
else()
  set(host_target i686-pc-windows-msvc)
  set(host_arch_flags -msse2 -D_X86_)
  set(host_link_flags /safeseh:no)
endif()

set(VISTREL_MSVC_HOST_COMPILE ${VISTREL_CLANG} --target=${host_target} -fgnuc-version=4.2.1
    -std=c++17 -O2 -ffreestanding -fno-exceptions -fno-rtti -fno-omit-frame-pointer -mno-stack-arg-probe
    -Wall -Wextra -Werror ${host_arch_flags} -D_WIN32_WINNT=0x0601 -DWIN32_LEAN_AND_MEAN -DNOMINMAX
    -I${VISTREL_INCLUDE_DIR} -isystem ${VISTREL_MINGW_INCLUDE})
set(VISTREL_MSVC_HOST_LINK ${VISTREL_LLD_LINK} /nologo /nodefaultlib ${host_link_flags}
    /subsystem:console /entry:HostEntry)
