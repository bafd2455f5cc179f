#!/usr/bin/env bash
# Set-up, build, and start Velmora Desk from the runnable home in build/home.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
BUILD_DIR=${BUILD_DIR:-build}
bash scripts/install-db.sh "$BUILD_DIR/home"
exec "$BUILD_DIR/home/velmora-desk" "$@"
