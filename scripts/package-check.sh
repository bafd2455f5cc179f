#!/usr/bin/env bash
# Builds the Debian package and tries it as a user would: installed (as root, with apt-get; else
# unpacked into a folder, which needs no root), Velmora Desk started offscreen against the simulated
# telephone by a user with an empty home, which must make the per-user home, its database and the
# main window, and Dialbook started from its launcher's Exec line. The package is removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=$(realpath "${BUILD_DIR:-build}")

fail() { echo "package-check: $*" >&2; exit 1; }

rm -f "$BUILD_DIR"/velmora-desk_*.deb
(cd "$BUILD_DIR" && cpack -G DEB >/dev/null) || fail "cpack failed"
deb=$(ls "$BUILD_DIR"/velmora-desk_*.deb)
echo "package-check: built $(basename "$deb")"

work=$(mktemp -d /tmp/velmora-package.XXXXXX)
installed=""
sim_pid=""; desk_pid=""; book_pid=""; launchers=""
cleanup() {
  for pid in $book_pid $desk_pid $sim_pid; do kill "$pid" 2>/dev/null || true; done
  for pid in $launchers; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  if [ -n "$installed" ]; then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y velmora-desk >/dev/null 2>&1 || echo "package-check: removing the package failed" >&2
  fi
  rm -rf "$work"
}
trap cleanup EXIT

if [ "$(id -u)" -eq 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$deb" >/dev/null || fail "apt-get install failed"
  installed=yes
  root=""
  user=nobody
else
  dpkg-deb -x "$deb" "$work/root"
  root="$work/root"
  user=""
fi
bin="$root/usr/bin"
apps="$root/usr/share/applications"
for f in "$bin/velmora-desk" "$bin/dialbook" "$root/usr/share/velmora-desk/Skin/Skin.ini" \
         "$root/usr/share/velmora-desk/schema.sql" "$root/usr/share/velmora-desk/schema-pg.sql" \
         "$apps/net.drav.velmoradesk.desktop" "$apps/net.drav.dialbook.desktop" \
         "$root/usr/share/icons/hicolor/48x48/apps/velmora-desk.png" \
         "$root/usr/share/icons/hicolor/scalable/apps/velmora-desk.svg"; do
  [ -e "$f" ] || fail "$f is not in the package"
done

# The user: an empty home, a private runtime folder, nothing else of this machine's.
home="$work/home"; runtime="$work/runtime"
mkdir -p "$home" "$runtime"; chmod 700 "$runtime"
[ -n "$user" ] && chown "$user" "$home" "$runtime" && chmod 755 "$work"
as_user() {
  local envs=(env -i PATH="$bin:/usr/bin:/bin" HOME="$home" XDG_RUNTIME_DIR="$runtime" ODBCINI="$home/.odbc.ini"
              QT_QPA_PLATFORM=offscreen VELMORA_PHONE="$runtime/velmora-phone.sock" LANG=C.UTF-8)
  if [ -n "$user" ]; then runuser -u "$user" -- "${envs[@]}" "$@"; else "${envs[@]}" "$@"; fi
}
wait_for() {   # seconds, test...
  local n=$(( $1 * 10 )); shift
  for _ in $(seq "$n"); do "$@" && return 0; sleep 0.1; done
  return 1
}
# The program a launch started: runuser's child when it ran as another user, else the launch itself.
program_of() {
  local child
  for _ in $(seq 50); do
    child=$(pgrep -P "$1" | head -n1 || true)
    [ -n "$child" ] && { echo "$child"; return; }
    [ -z "$user" ] && break
    sleep 0.1
  done
  echo "$1"
}
gone() { ! kill -0 "$1" 2>/dev/null || grep -qs '^[0-9]* (.*) Z' "/proc/$1/stat"; }
title_file() { grep -lsx -- "$1" "$runtime"/velmora-ipc/*.title >/dev/null; }

as_user "$bin/velmora-phonesim" --socket "$runtime/velmora-phone.sock" >"$work/phonesim.log" 2>&1 &
launchers="$launchers $!"; sim_pid=$(program_of $!)
wait_for 10 test -S "$runtime/velmora-phone.sock" || fail "the simulated telephone did not start"

as_user "$bin/velmora-desk" >"$work/desk.log" 2>&1 &
launchers="$launchers $!"; desk_pid=$(program_of $!)
data="$home/.local/share/velmora-desk"
wait_for 30 test -s "$data/Database/Velmora.db" || { cat "$work/desk.log" >&2; fail "no database in the per-user home"; }
wait_for 30 title_file "Velmora Desk." || { cat "$work/desk.log" >&2; fail "the main window did not appear"; }
wait_for 30 grep -qs "Velmora Desk started" "$data"/Log/VLD_*.log || { cat "$data"/Log/* >&2; fail "start-up did not complete"; }
for f in SysMent Skin RingWave; do [ -e "$data/$f" ] || fail "$f is not reachable from the per-user home"; done
grep -qs '^\[VelmoraID\]' "$home/.odbc.ini" || fail "the data source VelmoraID was not registered"
echo "package-check: Velmora Desk made $data and its main window, and started"

# Dialbook as its launcher starts it.
exec_line=$(sed -n 's/^Exec=//p' "$apps/net.drav.dialbook.desktop" | head -n1)
title_count() { ls "$runtime"/velmora-ipc/*.title 2>/dev/null | wc -l; }
more_titles() { [ "$(title_count)" -gt "$1" ]; }
titles_before=$(title_count)
read -r -a book_cmd <<<"$exec_line"
as_user "${book_cmd[@]}" >"$work/dialbook.log" 2>&1 &
launchers="$launchers $!"; book_pid=$(program_of $!)
wait_for 30 more_titles "$titles_before" \
  || { cat "$work/dialbook.log" >&2; fail "Dialbook did not open its window"; }
kill -0 "$book_pid" 2>/dev/null || fail "Dialbook ended at once"
echo "package-check: Dialbook started from its launcher"

kill -TERM "$desk_pid"
wait_for 20 gone "$desk_pid" || fail "Velmora Desk did not end on SIGTERM"
desk_pid=""
echo "package-check: passed"
