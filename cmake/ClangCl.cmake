# Shared by the Microsoft-toolchain files: clang 16 in its Microsoft-compatible
# driver mode (clang-cl) and lld-link build for the target
# `vistrel_msvc_triple` with Visual Studio's command-line options, so that
# CMake takes them for MSVC (`MSVC` is true) and the branch Visual Studio
# would use is the one that runs. With no Windows SDK or Visual C++ library
# on this machine, the headers and import libraries are MinGW-w64's, as the
# Microsoft-ABI test hosts use them (tests/MsvcAbiHost.cmake), and GCC's C++
# headers give the few header-only parts of the C++ library the DLL's
# sources include (<cstdint>, <cstring>, <utility>...). No C++ library,
# Visual C++ runtime or C runtime start-up is linked: only Vistrel.dll is
# built in this configuration; its tests run from a MinGW build
# (docs/release.md, "Building with Microsoft's tools").
set(CMAKE_SYSTEM_NAME Windows)

find_program(VISTREL_CLANG_CL clang-cl-16 REQUIRED)
find_program(VISTREL_LLD_LINK lld-link-16 REQUIRED)
find_program(VISTREL_LLVM_LIB llvm-lib-16 REQUIRED)
find_program(VISTREL_LLVM_RC llvm-rc-16 REQUIRED)
find_program(VISTREL_LLVM_MT llvm-mt-16 REQUIRED)
set(CMAKE_C_COMPILER ${VISTREL_CLANG_CL})
set(CMAKE_CXX_COMPILER ${VISTREL_CLANG_CL})
set(CMAKE_C_COMPILER_TARGET ${vistrel_msvc_triple})
set(CMAKE_CXX_COMPILER_TARGET ${vistrel_msvc_triple})
set(CMAKE_LINKER ${VISTREL_LLD_LINK} CACHE FILEPATH "" FORCE)
set(CMAKE_AR ${VISTREL_LLVM_LIB} CACHE FILEPATH "" FORCE)
set(CMAKE_RC_COMPILER ${VISTREL_LLVM_RC})
set(CMAKE_MT ${VISTREL_LLVM_MT} CACHE FILEPATH "" FORCE)

set(vistrel_mingw_root /usr/${vistrel_mingw_triple})
file(GLOB vistrel_gcc_dirs LIST_DIRECTORIES true /usr/lib/gcc/${vistrel_mingw_triple}/*-posix)
list(SORT vistrel_gcc_dirs COMPARE NATURAL ORDER DESCENDING)
list(GET vistrel_gcc_dirs 0 vistrel_gcc_dir)
set(vistrel_cxx_headers ${vistrel_gcc_dir}/include/c++)
if(NOT IS_DIRECTORY "${vistrel_cxx_headers}" OR NOT EXISTS "${vistrel_mingw_root}/include/d3d10.h")
  message(FATAL_ERROR "No MinGW-w64 headers for ${vistrel_mingw_triple} in ${vistrel_mingw_root} and /usr/lib/gcc")
endif()

# The headers, as the languages' standard folders, which CMake puts (with
# -imsvc) on every compile whatever CMAKE_<LANG>_FLAGS a user sets: GCC's C++
# headers first, as their <cstdlib> reaches MinGW's <stdlib.h> by
# #include_next.
set(CMAKE_C_STANDARD_INCLUDE_DIRECTORIES ${vistrel_mingw_root}/include)
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES
    ${vistrel_cxx_headers} ${vistrel_cxx_headers}/${vistrel_mingw_triple} ${vistrel_mingw_root}/include)
# What every C and C++ compile needs with these headers, which
# cmake/CompilerFlags.cmake adds, for the same reason not in the flags:
# -fgnuc-version and _X86_ or _AMD64_ let MinGW's headers parse in MSVC
# mode; __STRICT_ANSI__ is what -std=c++17 defines in the GNU driver, and
# GCC's C++ headers expect it; __CRT__NO_INLINE keeps MinGW's math.h from
# defining its inline functions in every object, which would need the C
# runtime's functions behind them.
set(VISTREL_TOOLCHAIN_COMPILE_OPTIONS
    -fgnuc-version=4.2.1 -D${vistrel_mingw_arch_macro} -D__STRICT_ANSI__ -D__CRT__NO_INLINE)
# The resource compiler reads MinGW's <winres.h> too.
set(CMAKE_RC_FLAGS_INIT "-I ${vistrel_mingw_root}/include -D${vistrel_mingw_arch_macro}")
# The system's import libraries are MinGW's, which lld-link reads as well as
# its own, under the names Visual Studio's have: kernel32.lib is a link to
# libkernel32.a.
set(vistrel_system_libraries ${CMAKE_BINARY_DIR}/system-libraries)
file(MAKE_DIRECTORY ${vistrel_system_libraries})
foreach(library kernel32)
  file(CREATE_LINK ${vistrel_mingw_root}/lib/lib${library}.a ${vistrel_system_libraries}/${library}.lib SYMBOLIC)
endforeach()
# Named relative to the build folder, where the links run: the PDB records
# the libraries' paths, and must not name the build's folder.
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "/libpath:system-libraries")
endforeach()
set(CMAKE_C_STANDARD_LIBRARIES "" CACHE STRING "" FORCE)
set(CMAKE_CXX_STANDARD_LIBRARIES "" CACHE STRING "" FORCE)

# With no C runtime to link, CMake's checks of the compilers build a library
# rather than a program.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(CMAKE_FIND_ROOT_PATH ${vistrel_mingw_root})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# CMake's Microsoft platform files would make a Debug build the default; the
# project's default is the configuration that ships, as for MinGW.
set(CMAKE_BUILD_TYPE Release CACHE STRING "Build type")

# Only the DLL: the tests, tools and benchmarks need a C++ library, and run
# from a MinGW build against this DLL.
set(VISTREL_BUILD_TESTS OFF CACHE BOOL "Build the test suite")
set(VISTREL_BUILD_TOOLS OFF CACHE BOOL "Build the viewer, the self-test and the models they share")
set(VISTREL_BUILD_BENCHMARKS OFF CACHE BOOL "Build the benchmark program")

# As for MinGW (cmake/MingwClang.cmake): compiles and links run without the
# environment variables that would change what clang-cl and lld-link write;
# INCLUDE, LIB and LINK are Visual Studio's own.
set(vistrel_clean_environment "env")
foreach(variable CPATH C_INCLUDE_PATH CPLUS_INCLUDE_PATH LIBRARY_PATH COMPILER_PATH
                 CCC_OVERRIDE_OPTIONS INCLUDE EXTERNAL_INCLUDE LINK _LINK_ LIB CL _CL_)
  string(APPEND vistrel_clean_environment " -u ${variable}")
endforeach()
set_property(GLOBAL PROPERTY RULE_LAUNCH_COMPILE
             "${vistrel_clean_environment} \"${CMAKE_CURRENT_LIST_DIR}/relative-sources.sh\"")
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "${vistrel_clean_environment}")
