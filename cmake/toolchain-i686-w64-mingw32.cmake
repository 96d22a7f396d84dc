# Cross-builds for 32-bit Windows with clang 16 and MinGW-w64 (cmake/MingwClang.cmake).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(vistrel_mingw_triple i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/MingwClang.cmake)
