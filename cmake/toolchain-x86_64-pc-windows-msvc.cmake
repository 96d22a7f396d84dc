# Builds Vistrel.dll for 64-bit Windows with Microsoft's command-line options: clang-cl 16 and lld-link 16 (cmake/ClangCl.cmake).
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(vistrel_msvc_triple x86_64-pc-windows-msvc)
set(vistrel_mingw_triple x86_64-w64-mingw32)
set(vistrel_mingw_arch_macro _AMD64_)
include(${CMAKE_CURRENT_LIST_DIR}/ClangCl.cmake)
