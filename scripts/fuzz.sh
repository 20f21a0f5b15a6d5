#!/usr/bin/env bash
# Builds the population-file fuzz target with clang (libFuzzer, address and
# undefined-behaviour sanitizers) in its own build folder and runs it for a
# bounded time. Any crash, hang or sanitizer report fails the run and leaves
# the input that caused it in the build folder's fuzz-artifacts/.
#   scripts/fuzz.sh [seconds]      default 60, or FUZZ_SECONDS
set -euo pipefail
cd "$(dirname "$0")/.."

SECONDS_TO_RUN="${1:-${FUZZ_SECONDS:-60}}"
BUILD_DIR="${FUZZ_BUILD_DIR:-build-fuzz}"

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DSWARMLAB_FUZZ=ON
cmake --build "$BUILD_DIR" --target population_fuzz

# New inputs go to a working corpus in the build folder; the seeds stay as they are.
mkdir -p "$BUILD_DIR/fuzz-corpus" "$BUILD_DIR/fuzz-artifacts"
export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
"$BUILD_DIR/fuzz/population_fuzz" \
  -max_total_time="$SECONDS_TO_RUN" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -dict=fuzz/population.dict -artifact_prefix="$BUILD_DIR/fuzz-artifacts/" -print_final_stats=1 \
  "$BUILD_DIR/fuzz-corpus" fuzz/corpus
