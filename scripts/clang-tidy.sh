#!/usr/bin/env bash
# clang-tidy as the "tidy" preset's CMAKE_CXX_CLANG_TIDY: runs it on the
# project's own sources and passes over what moc and the other code
# generators wrote into the build folder.
#   clang-tidy.sh <clang-tidy options> <source> -- <compile command>
for arg in "$@"; do
    [ "$arg" = "--" ] && break
    case "$arg" in
        */_autogen/* | *_autogen/*) exit 0 ;;
    esac
done
exec clang-tidy "$@"
