#!/usr/bin/env bash
# Configures and builds everything into build/ (the runnable home is build/home).
# VELMORA_TESTS=OFF leaves out the tests and benchmarks, VELMORA_WERROR=ON makes warnings errors;
# unset, the tree keeps its choice.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
options=(-DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}")
[ -n "${VELMORA_TESTS:-}" ] && options+=(-DVELMORA_TESTS="$VELMORA_TESTS")
[ -n "${VELMORA_WERROR:-}" ] && options+=(-DVELMORA_WERROR="$VELMORA_WERROR")
cmake -S . -B "$BUILD_DIR" -G Ninja "${options[@]}" >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
