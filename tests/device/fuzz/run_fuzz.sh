#!/usr/bin/env bash
# Builds the report fuzz target with clang (libFuzzer, ASan, UBSan) and runs it over the committed
# corpus, then a short bounded mutation run. Any sanitizer report fails the test.
set -euo pipefail
CXX="$1"; SRC="$2"; OUT="$3"
mkdir -p "$OUT"
"$CXX" -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -I"$SRC/src" \
  "$SRC/tests/device/fuzz/FuzzReports.cpp" \
  "$SRC/src/device/CallerIdDecoder.cpp" "$SRC/src/device/ReportRecord.cpp" \
  "$SRC/src/platform/usbload/PhoneWire.cpp" \
  -o "$OUT/fuzz_reports"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
CORPUS="$SRC/tests/device/fuzz_corpus"
"$OUT/fuzz_reports" -runs=0 "$CORPUS"
# New inputs go to a scratch folder, never into the committed corpus.
SCRATCH="$OUT/scratch"
rm -rf "$SCRATCH"; mkdir -p "$SCRATCH"
"$OUT/fuzz_reports" -seed=1 -runs=200000 -max_total_time=20 -max_len=600 "$SCRATCH" "$CORPUS"
