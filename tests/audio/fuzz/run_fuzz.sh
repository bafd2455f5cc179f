#!/usr/bin/env bash
# Builds the wave reader with clang's fuzzer, ASan and UBSan (apart from the main build) and
# runs the committed corpus, then a bounded fuzzing run from it in a scratch folder.
#   run_fuzz.sh <source dir> <work dir> [runs]
set -euo pipefail
src="$1"
work="$2"
runs="${3:-200000}"
mkdir -p "$work"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -I"$src/src" \
    "$src/tests/audio/fuzz/WaveReaderFuzz.cpp" "$src/src/audio/WaveFileReader.cpp" "$src/src/platform/riff/Riff.cpp" \
    -o "$work/wave_reader_fuzz"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Every corpus file once.
"$work/wave_reader_fuzz" -runs=0 "$src/tests/audio/fuzz/corpus"
# A bounded run that mutates copies of it.
rm -rf "$work/scratch" && mkdir -p "$work/scratch"
cp "$src/tests/audio/fuzz/corpus/"* "$work/scratch/"
"$work/wave_reader_fuzz" -runs="$runs" -max_len=4096 -seed=1 "$work/scratch"
