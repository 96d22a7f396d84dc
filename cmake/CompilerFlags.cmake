# One place for compiler flags. `vistrel_flags` carries what the project's own
# code is built with: warnings as errors, and single-precision arithmetic that
# rounds every operation once (SSE, no x87 wide registers, no contraction).
add_library(vistrel_flags INTERFACE)

# What a toolchain file needs on every C and C++ compile and keeps out of
# CMAKE_<LANG>_FLAGS, which a user's own flags replace (cmake/ClangCl.cmake).
if(VISTREL_TOOLCHAIN_COMPILE_OPTIONS)
  add_compile_options("$<$<COMPILE_LANGUAGE:C,CXX>:${VISTREL_TOOLCHAIN_COMPILE_OPTIONS}>")
endif()

if(MSVC)
  # CMake's defaults /GR and /EHsc are taken out: no code here uses RTTI or
  # exceptions, and the DLL's code is built refusing them (src/CMakeLists.txt).
  string(REPLACE "/GR" "" CMAKE_CXX_FLAGS "${CMAKE_CXX_FLAGS}")
  string(REPLACE "/EHsc" "" CMAKE_CXX_FLAGS "${CMAKE_CXX_FLAGS}")
  target_compile_options(vistrel_flags INTERFACE /W4 /WX /fp:precise)
  # x64 always computes with SSE and knows no /arch:SSE2. 32-bit x86: EBP
  # stays the frame pointer, as for MinGW below.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    target_compile_options(vistrel_flags INTERFACE /arch:SSE2 /Oy-)
  endif()
  target_compile_definitions(vistrel_flags INTERFACE UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
  # Reproducible release binaries: a hash of the content where the compiler
  # and the linker would write the time. The configurations that ship only;
  # the others link incrementally.
  target_compile_options(vistrel_flags INTERFACE $<$<CONFIG:Release,MinSizeRel>:/Brepro>)
  target_link_options(vistrel_flags INTERFACE $<$<CONFIG:Release,MinSizeRel>:/Brepro>)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # clang-cl: no contraction of a*b+c, where /fp:precise would allow it;
    # no build folder in the objects; __DATE__ and __TIME__ an error. As the
    # GNU driver's flags below; the sources are named relative to the build
    # folder (cmake/ClangCl.cmake), so that is the path mapped to ".".
    target_compile_options(vistrel_flags INTERFACE
      /clang:-ffp-contract=off
      /clang:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
      /clang:-ffile-prefix-map=${PROJECT_BINARY_DIR}=build
      -Wdate-time)
    file(RELATIVE_PATH vistrel_source_from_build ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
    string(REGEX REPLACE "/$" "" vistrel_source_from_build "${vistrel_source_from_build}")
    if(vistrel_source_from_build)
      target_compile_options(vistrel_flags INTERFACE
        /clang:-ffile-prefix-map=${vistrel_source_from_build}/=./)
    endif()
  endif()
else()
  target_compile_options(vistrel_flags INTERFACE
    -Wall -Wextra -Werror
    -msse2 -mfpmath=sse -ffp-contract=off)
  target_compile_definitions(vistrel_flags INTERFACE UNICODE _UNICODE NOMINMAX WIN32_LEAN_AND_MEAN)
  # 32-bit x86: EBP stays the frame pointer, the chain Wine's debugger walks
  # (see vistrel_codeview_symbols).
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    target_compile_options(vistrel_flags INTERFACE -fno-omit-frame-pointer)
  endif()
  if(MINGW)
    # The host ships no MinGW runtime DLLs: the programs link the C++
    # runtime, libgcc and winpthread statically so only Windows system DLLs
    # are imported. (Vistrel.dll links none of them: src/CMakeLists.txt.)
    target_link_options(vistrel_flags INTERFACE -static)
    # No link time in the image headers and the export table: lld writes a
    # hash of the image where the time would go, as Microsoft's /Brepro does.
    target_link_options(vistrel_flags INTERFACE -Wl,-Xlink=-Brepro)
  endif()
  # Builds from other folders give the same bytes: no source or build folder
  # in __FILE__ or debug information. The build folder may sit inside the
  # source folder; clang 16 then applies the build folder's map, the more
  # specific one, whatever the order of the two (it tries the maps from the
  # greatest old path down). The build's map comes last all the same, where
  # GCC, which takes the last match, needs it.
  target_compile_options(vistrel_flags INTERFACE
    -ffile-prefix-map=${PROJECT_SOURCE_DIR}=.
    -ffile-prefix-map=${PROJECT_BINARY_DIR}=build)
  # __DATE__ and __TIME__ would put the time of the build in: an error.
  target_compile_options(vistrel_flags INTERFACE -Wdate-time)
  # Whole-program optimisation in one module: ThinLTO would rename the locals
  # it promotes by a hash of each module, which holds the source's path.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    foreach(language C CXX)
      set(CMAKE_${language}_COMPILE_OPTIONS_IPO -flto=full)
    endforeach()
  endif()
endif()

# vistrel_codeview_symbols(TARGET PDB_NAME): TARGET is compiled with CodeView
# debug information and, when it links, writes PDB_NAME beside its binary. The
# binary names the PDB without a folder, and neither file holds the folder the
# build ran in: compile paths are relative, and the linker roots them at a
# fixed folder.
set(VISTREL_PDB_SOURCE_ROOT "C:\\vistrel" CACHE STRING
    "The folder a PDB names as the root of the sources")
# The post-link steps (the PDB's frame data, the PE checksum) are Python
# scripts in cmake/.
if(MINGW OR CMAKE_LINKER MATCHES "lld-link")
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
endif()
function(vistrel_codeview_symbols target pdb_name)
  if(MSVC)
    target_compile_options(${target} PRIVATE /Z7)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
      target_compile_options(${target} PRIVATE
        /clang:-gno-codeview-command-line /clang:-fdebug-compilation-dir=.)
    endif()
  else()
    target_compile_options(${target} PRIVATE
      -g -gcodeview -gno-codeview-command-line -fdebug-compilation-dir=.)
  endif()
  # Only a linked image has a PDB of its own; a library's objects carry their
  # symbols into the image that links them.
  get_target_property(type ${target} TYPE)
  if(NOT type MATCHES "^(SHARED_LIBRARY|MODULE_LIBRARY|EXECUTABLE)$")
    return()
  endif()
  file(RELATIVE_PATH pdb ${CMAKE_BINARY_DIR} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/${pdb_name})
  if(MSVC)
    target_link_options(${target} PRIVATE /DEBUG /PDB:${pdb} /PDBALTPATH:%_PDB%)
    if(NOT CMAKE_LINKER MATCHES "lld-link")
      return()
    endif()
    target_link_options(${target} PRIVATE "/PDBSOURCEPATH:${VISTREL_PDB_SOURCE_ROOT}")
  else()
    target_link_options(${target} PRIVATE
      -Wl,--pdb=${pdb} -Wl,-Xlink=-pdbaltpath:%_PDB%
      "-Wl,-Xlink=-pdbsourcepath:${VISTREL_PDB_SOURCE_ROOT}")
  endif()
  # 32-bit x86: Wine's debugger misreads the FrameData LLVM writes and stays
  # on the crashing frame; without it, it follows the frame pointers. The
  # file's symbols, lines, GUID and age are unchanged.
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    add_custom_command(TARGET ${target} POST_BUILD
      COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/cmake/pdb-without-frame-data.py ${CMAKE_BINARY_DIR}/${pdb}
      VERBATIM)
    # A changed script relinks the image, so that no PDB stays as an older one left it.
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/pdb-without-frame-data.py)
  endif()
endfunction()
