#!/usr/bin/env bash
# Set-up, build, and every test. This is what CI runs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --test
VELMORA_TESTS=ON VELMORA_WERROR=ON bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" "$@"
bash scripts/package-check.sh
