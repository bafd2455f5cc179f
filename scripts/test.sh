#!/usr/bin/env bash
# Set-up, build, and every test. This is what CI runs.
# The data-layer and viewer tests run on SQLite and again on a PostgreSQL server of the run's own,
# which CTest starts before the first of them and stops after the last (scripts/pg-test-server.sh);
# it is stopped here too when the run is cut short.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --test
VELMORA_TESTS=ON VELMORA_WERROR=ON bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
trap 'bash scripts/pg-test-server.sh stop "$BUILD_DIR/tests/pg-test-server.state"' EXIT
# Pure waits jump (tests/support), but the cases labelled slow still pace real audio, real
# programs and the telephone's replies, and can miss a deadline on a loaded machine; a case gets
# three tries, so only a fault that shows every time stops the run (the log keeps every try).
ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" --repeat until-pass:3 "$@"
bash scripts/package-check.sh
