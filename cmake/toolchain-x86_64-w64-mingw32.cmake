# Cross-builds for 64-bit Windows with clang 16 and MinGW-w64 (cmake/MingwClang.cmake).
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(vistrel_mingw_triple x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/MingwClang.cmake)
