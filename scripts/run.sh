#!/usr/bin/env bash
# Set-up, build, and start Velmora Desk from the runnable home in build/home.
# Without a telephone library (VELMORA_USBLOAD), the simulated telephone is started beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
# A tree that was built with its tests keeps them; a fresh one builds only the programs.
if [ -z "${VELMORA_TESTS:-}" ]; then
  VELMORA_TESTS=OFF
  grep -qs '^VELMORA_TESTS:BOOL=ON' "$BUILD_DIR/CMakeCache.txt" && VELMORA_TESTS=ON
fi
export VELMORA_TESTS
if [ "$VELMORA_TESTS" = ON ]; then bash scripts/setup.sh --test; else bash scripts/setup.sh --build; fi
bash scripts/build.sh
HOME_DIR="$BUILD_DIR/home"
bash scripts/install-db.sh "$HOME_DIR"

sim_pid=""
if [ -z "${VELMORA_USBLOAD:-}" ]; then
  runtime=${XDG_RUNTIME_DIR:-/tmp}
  export VELMORA_PHONE=${VELMORA_PHONE:-$runtime/velmora-phone.sock}
  if ! [ -S "$VELMORA_PHONE" ] || ! pgrep -u "$(id -u)" -f velmora-phonesim >/dev/null; then
    mkdir -p "$HOME_DIR/Log"
    "$HOME_DIR/velmora-phonesim" --socket "$VELMORA_PHONE" >>"$HOME_DIR/Log/phonesim.log" 2>&1 &
    sim_pid=$!
    trap '[ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null || true' EXIT
    for _ in $(seq 50); do [ -S "$VELMORA_PHONE" ] && break; sleep 0.1; done
    echo "simulated telephone on $VELMORA_PHONE; to ring it by hand, start $HOME_DIR/velmora-phonesim --interactive first"
  fi
fi
"$HOME_DIR/velmora-desk" "$@"
