# Builds Vistrel.dll for 32-bit Windows with Microsoft's command-line options: clang-cl 16 and lld-link 16 (cmake/ClangCl.cmake).
set(CMAKE_SYSTEM_PROCESSOR X86)
set(vistrel_msvc_triple i686-pc-windows-msvc)
set(vistrel_mingw_triple i686-w64-mingw32)
set(vistrel_mingw_arch_macro _X86_)
include(${CMAKE_CURRENT_LIST_DIR}/ClangCl.cmake)
