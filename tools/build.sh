#!/bin/sh
# Configures and builds one flavour: linux (the program and benchmarks), linux-asan (tests under
# AddressSanitizer and UBSan), linux-tsan (the tests of the threaded pieces under ThreadSanitizer),
# windows (MinGW-w64, tests under Wine) or windows-release (the
# stripped program alone, as tools/release.sh ships it). An optional second
# argument names another build folder under build/; further arguments go to the build tool.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
flavour=$1
dir=${2:-$flavour}
[ $# -ge 2 ] && shift 2 || shift 1
case "$flavour" in
  linux) args="-DCMAKE_BUILD_TYPE=Release -DBL_BENCH=ON -DBL_TESTS=OFF" ;;
  linux-asan) args="-DCMAKE_BUILD_TYPE=Debug -DBL_SANITIZE=ON" ;;
  linux-tsan) args="-DCMAKE_BUILD_TYPE=Debug -DBL_TSAN=ON" ;;
  windows) args="-DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=$root/cmake/mingw-w64-x86_64.cmake" ;;
  windows-release) args="-DCMAKE_BUILD_TYPE=Release -DBL_TESTS=OFF -DCMAKE_EXE_LINKER_FLAGS=-s
    -DCMAKE_TOOLCHAIN_FILE=$root/cmake/mingw-w64-x86_64.cmake" ;;
  *) echo "usage: $0 linux|linux-asan|linux-tsan|windows|windows-release [folder [build-tool arguments]]" >&2; exit 2 ;;
esac
cmake -S "$root" -B "$root/build/$dir" -G Ninja $args >/dev/null
cmake --build "$root/build/$dir" "$@"
