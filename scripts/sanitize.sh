#!/usr/bin/env bash
# The whole suite under AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/), then the
# modules that run threads under ThreadSanitizer (build-tsan/). Extra arguments go to both ctest runs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --test
jobs=${VELMORA_JOBS:-6}   # a shared machine: at most six at once unless told otherwise

configure_and_build() {   # build folder, sanitizers
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_TESTS=ON \
        -DVELMORA_SANITIZE="$2" >/dev/null
  cmake --build "$1" -j"$jobs"
}

# The slow unwinder on malloc gives the whole stacks that the leak suppressions match against.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1:fast_unwind_on_malloc=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/sanitizer/lsan.supp:print_suppressions=0
configure_and_build build-asan address,undefined
ctest --test-dir build-asan --output-on-failure -j"$jobs" "$@"

# Qt, GLib, ODBC and libstdc++ are not instrumented: what they touch inside their own code is not
# checked (their locks and signals still order our threads). Every report, also one from a program a
# test starts (the simulated telephone, a second desk), goes to a file of its own under reports/.
reports=$PWD/build-tsan/reports
rm -rf "$reports"
mkdir -p "$reports"
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1:suppressions=$PWD/scripts/sanitizer/tsan.supp:log_path=$reports/race
# The threaded modules: message threads and timers, the window endpoints, the ini files' writer, the
# sound devices, the telephone's library and its reports, the call thread, the notifier and the mail
# senders, the data layer with its deferred writer, the search and address lists' readers; and the
# whole program's calls. Real-time cases run several times slower here, so a case that misses its
# timing gets the same three tries as in CI; a race reported on any try still fails the run below.
threaded='^test_(platform_msg|platform_ipc|platform_waveio|platform_mail|platform_profile|usbload|device|audio|callproc|messaging|data|search|addrbook)$'
status=0
configure_and_build build-tsan thread
ctest --test-dir build-tsan --output-on-failure -j"$jobs" -L "$threaded" --repeat until-pass:3 "$@" || status=$?
ctest --test-dir build-tsan --output-on-failure -j"$jobs" -L '^test_app$' -R '^(ProgramCallsTest|Program)\.' \
      --repeat until-pass:3 "$@" || status=$?
if compgen -G "$reports/race.*" >/dev/null; then
  cat "$reports"/race.*
  echo "ThreadSanitizer reported the races above (files in $reports)" >&2
  exit 1
fi
exit "$status"
