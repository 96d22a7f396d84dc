# Shared by the toolchain files: clang 16 and lld 16 build for the MinGW-w64
# target `vistrel_mingw_triple`, with MinGW GCC's own C++ library (the
# posix-thread variant, whose std::mutex and std::thread GoogleTest needs) and
# headers, so that the code links exactly the runtime GCC would. lld writes
# the PDB files that Microsoft's debuggers read.
set(CMAKE_SYSTEM_NAME Windows)

find_program(VISTREL_CLANG clang-16 REQUIRED)
find_program(VISTREL_CLANGXX clang++-16 REQUIRED)
find_program(VISTREL_LLD ld.lld-16 REQUIRED)
set(CMAKE_C_COMPILER ${VISTREL_CLANG})
set(CMAKE_CXX_COMPILER ${VISTREL_CLANGXX})
set(CMAKE_C_COMPILER_TARGET ${vistrel_mingw_triple})
set(CMAKE_CXX_COMPILER_TARGET ${vistrel_mingw_triple})
set(CMAKE_RC_COMPILER ${vistrel_mingw_triple}-windres)

# Clang looks for GCC's folder by version number and does not see Debian's
# "12-posix"; the C++ headers and libraries are named here instead.
file(GLOB vistrel_gcc_dirs LIST_DIRECTORIES true /usr/lib/gcc/${vistrel_mingw_triple}/*-posix)
list(SORT vistrel_gcc_dirs COMPARE NATURAL ORDER DESCENDING)
list(GET vistrel_gcc_dirs 0 vistrel_gcc_dir)
if(NOT IS_DIRECTORY "${vistrel_gcc_dir}/include/c++")
  message(FATAL_ERROR "No MinGW-w64 GCC (posix threads) for ${vistrel_mingw_triple} under /usr/lib/gcc")
endif()
set(vistrel_cxx_headers ${vistrel_gcc_dir}/include/c++)
# As the language's standard folders CMake puts them (with -isystem) on every
# C++ compile, whatever CMAKE_CXX_FLAGS a user sets. -nostdinc++ drops the
# folder clang guesses, the host's /usr/include/c++, which holds only the
# host's version folders and comes after these when a user's flags replace it.
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES
    ${vistrel_cxx_headers} ${vistrel_cxx_headers}/${vistrel_mingw_triple} ${vistrel_cxx_headers}/backward)
set(CMAKE_CXX_FLAGS_INIT "-nostdinc++")
# -B takes GCC's crtbegin.o and crtend.o, which register the DWARF unwind
# tables with libgcc's unwinder on 32-bit x86 (MinGW's own are empty stubs
# for LLVM's unwinder, and with them no exception is ever caught). The
# posix-thread C++ library and libgcc's unwinder lock with winpthread; lld
# searches every library named, wherever it stands on the command line.
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT
      "--ld-path=${VISTREL_LLD} -B${vistrel_gcc_dir} -L${vistrel_gcc_dir} -lpthread -Wno-unused-command-line-argument")
endforeach()
# Strips what the static GCC libraries bring of DWARF from a binary whose
# symbols are in its PDB.
find_program(VISTREL_OBJCOPY llvm-objcopy-16 REQUIRED)
set(CMAKE_OBJCOPY ${VISTREL_OBJCOPY} CACHE FILEPATH "" FORCE)

set(CMAKE_FIND_ROOT_PATH /usr/${vistrel_mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# What the build writes depends on its sources and configuration, not on the
# environment it runs in. Clang adds include folders from CPATH,
# C_INCLUDE_PATH and CPLUS_INCLUDE_PATH, and, for a target of the host's own
# architecture (x86_64), library folders from LIBRARY_PATH, which lld then
# records in the PDB with the rest of its command line; COMPILER_PATH and
# CCC_OVERRIDE_OPTIONS change clang's tools and arguments; windres's
# preprocessor, MinGW GCC, reads the include variables and GCC_EXEC_PREFIX;
# lld-link takes arguments from LINK and _LINK_ and library folders from LIB.
# Every compile (RC's too, which no language launcher covers) and every link
# runs without them.
set(vistrel_clean_environment "env")
foreach(variable CPATH C_INCLUDE_PATH CPLUS_INCLUDE_PATH LIBRARY_PATH COMPILER_PATH
                 CCC_OVERRIDE_OPTIONS GCC_EXEC_PREFIX LINK _LINK_ LIB)
  string(APPEND vistrel_clean_environment " -u ${variable}")
endforeach()
set_property(GLOBAL PROPERTY RULE_LAUNCH_COMPILE "${vistrel_clean_environment}")
set_property(GLOBAL PROPERTY RULE_LAUNCH_LINK "${vistrel_clean_environment}")
