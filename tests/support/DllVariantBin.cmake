# cmake -DFROM=bin -DDLL_FROM=<other build's bin> -DTO=<variant's bin> -P DllVariantBin.cmake
# Makes TO a bin folder like FROM, with the other build's Vistrel.dll and
# Vistrel.pdb instead of FROM's: every other file a link to FROM's (a copy
# where the file system takes no link), so that the same programs, shaders
# and helper DLLs load the other DLL.
cmake_minimum_required(VERSION 3.22)
foreach(folder "${FROM}" "${DLL_FROM}")
  if(NOT IS_DIRECTORY "${folder}")
    message(FATAL_ERROR "no folder ${folder}")
  endif()
endforeach()
foreach(file Vistrel.dll Vistrel.pdb)
  if(NOT EXISTS "${DLL_FROM}/${file}")
    message(FATAL_ERROR "no ${file} in ${DLL_FROM}: build it first (VISTREL_TOOLCHAIN=msvc scripts/build.sh)")
  endif()
endforeach()
file(REMOVE_RECURSE "${TO}")
file(MAKE_DIRECTORY "${TO}")
file(GLOB files LIST_DIRECTORIES false RELATIVE "${FROM}" "${FROM}/*")
list(REMOVE_ITEM files Vistrel.dll Vistrel.pdb)
foreach(file IN LISTS files)
  file(CREATE_LINK "${FROM}/${file}" "${TO}/${file}" COPY_ON_ERROR)
endforeach()
file(COPY "${DLL_FROM}/Vistrel.dll" "${DLL_FROM}/Vistrel.pdb" DESTINATION "${TO}")
list(LENGTH files count)
message(STATUS "${TO}: ${count} files of ${FROM}, Vistrel.dll and Vistrel.pdb of ${DLL_FROM}")
