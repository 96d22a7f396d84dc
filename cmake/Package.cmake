# The CMake package that hosts find with find_package(Vistrel): one config for
# both architectures, which picks the consumer's, and a version file that
# takes the version of project(). Before 1.0 a minor release may change the
# interface, so only the same major and minor version is compatible.
include(CMakePackageConfigHelpers)
set(vistrel_version_file ${CMAKE_BINARY_DIR}/VistrelConfigVersion.cmake)
# Both builds install this one file. With ARCH_INDEPENDENT the pointer size it
# would still spell out in its unused check is left empty, so that the two
# builds write the same bytes.
function(vistrel_write_version_file)
  unset(CMAKE_SIZEOF_VOID_P)
  write_basic_package_version_file(${vistrel_version_file}
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMinorVersion ARCH_INDEPENDENT)
endfunction()
vistrel_write_version_file()
install(FILES ${PROJECT_SOURCE_DIR}/cmake/VistrelConfig.cmake ${vistrel_version_file} DESTINATION cmake)
