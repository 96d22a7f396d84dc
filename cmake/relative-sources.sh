#!/bin/sh
# Runs a compile with its source file named relative to the folder it runs
# in, the build folder: clang-cl hashes the main file's name, as given, into
# the names of anonymous namespaces, which the PDB holds, so that an absolute
# path would make a build at another path differ (cmake/ClangCl.cmake).
for arg do
  shift
  case "$arg" in
    /*.c | /*.cpp | /*.rc) [ -f "$arg" ] && arg="$(realpath --relative-to=. -- "$arg")" ;;
  esac
  set -- "$@" "$arg"
done
exec "$@"
