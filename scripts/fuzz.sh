#!/usr/bin/env bash
# Builds the fuzz targets of the population file's and the set-up's readers
# with clang (libFuzzer, address and undefined-behaviour sanitizers) in their
# own build folder and runs each for half of a bounded time. Any crash, hang or
# sanitizer report fails the run and leaves the input that caused it in the
# build folder's fuzz-artifacts/.
#   scripts/fuzz.sh [seconds]      default 60 in all, or FUZZ_SECONDS
set -euo pipefail
cd "$(dirname "$0")/.."

SECONDS_TO_RUN="${1:-${FUZZ_SECONDS:-60}}"
BUILD_DIR="${FUZZ_BUILD_DIR:-build-fuzz}"
EACH=$(( SECONDS_TO_RUN / 2 > 0 ? SECONDS_TO_RUN / 2 : 1 ))

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DSWARMLAB_FUZZ=ON
cmake --build "$BUILD_DIR" --target population_fuzz setup_fuzz

export ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# New inputs go to a working corpus in the build folder; the seeds stay as they are.
run() {
  local target="$1" dict="$2" seeds="$3" max_len="$4"
  mkdir -p "$BUILD_DIR/fuzz-corpus/$target" "$BUILD_DIR/fuzz-artifacts"
  "$BUILD_DIR/fuzz/$target" \
    -max_total_time="$EACH" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
    -dict="$dict" -artifact_prefix="$BUILD_DIR/fuzz-artifacts/$target-" -print_final_stats=1 \
    "$BUILD_DIR/fuzz-corpus/$target" "$seeds"
}
run population_fuzz fuzz/population.dict fuzz/corpus 65536
run setup_fuzz fuzz/setup.dict fuzz/setup-corpus 65536
