#!/usr/bin/env bash
# Configures and builds the instrumented fuzz targets apart from the main build.
#   build_fuzz.sh <source dir> <build dir> <clang> <clang++>
set -euo pipefail
src="$1"; dir="$2"; cc="$3"; cxx="$4"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$src" -B "$dir" -G Ninja -DVELMORA_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" "${launcher[@]}" >/dev/null
cmake --build "$dir" --target fuzz_all -j4
